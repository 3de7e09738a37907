/*
 * Covers the rules that decide whether a tool may be called: matching a pattern against a tool
 * name, choosing one verdict among several matching rules, checking a pattern's form, and storing
 * or removing rules. The first three parts are pure functions tested through tables. The last one
 * works on a database and also checks the events and audit rows that a change leaves behind.
 */
#include <gtest/gtest.h>

#include "tools/tool_rules.hpp"
#include "tools_test_support.hpp"

namespace zuvo::tools {
namespace {

TEST(ToolRules, PatternMatching) {
  struct Case {
    std::string pattern, name;
    bool matches;
  };
  // "*" stands for any run of characters, including none, so "mcp__files__*" matches the bare
  // prefix. "a*a" needs two separate letters and fails on "a". Letter case counts, and "?" is an
  // ordinary character.
  const Case cases[] = {
      {"mcp__files__*", "mcp__files__read", true},
      {"mcp__files__*", "mcp__files__", true},
      {"mcp__Files__*", "mcp__files__read", false},
      {"mcp__files__read", "mcp__files__read", true},
      {"mcp__files__read", "mcp__files__reads", false},
      {"*__delete*", "mcp__x__delete_all", true},
      {"*__delete*", "mcp__x__remove", false},
      {"*", "anything", true},
      {"a*a", "a", false},
      {"a*a", "aa", true},
      {"a**b", "ab", true},
      {"a**b", "axxb", true},
      {"a**b", "axxc", false},
      {"a*b*c", "acb", false},
      {"a*b*c", "abxbc", true},
      {"mcp__?__x", "mcp__a__x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(ToolRules, StrictestThenLongestThenFirstInByteOrder) {
  using D = ToolDecision;
  struct Case {
    std::vector<ToolRule> rules;  // in byte order of the pattern, as the table lists them
    D decision;
    std::optional<std::string> rule;
  };
  // The strictest decision wins first: Deny on "*" beats Allow on the exact name. Among equal
  // decisions the longer pattern wins. "mcp__files__*d" and "mcp__files__r*" both have 14
  // characters, so the one listed first is reported. With no matching rule the verdict is Ask and
  // names no rule.
  const Case cases[] = {
      {{}, D::Ask, std::nullopt},
      {{{"*", D::Deny}, {"mcp__files__read", D::Allow}}, D::Deny, "*"},
      {{{"mcp__files__*", D::Allow}, {"mcp__files__read", D::Allow}}, D::Allow, "mcp__files__read"},
      {{{"mcp__files__*d", D::Ask}, {"mcp__files__r*", D::Ask}}, D::Ask, "mcp__files__*d"},
      {{{"mcp__other__*", D::Deny}}, D::Ask, std::nullopt},
      {{{"*", D::Allow}, {"mcp__files__*", D::Ask}}, D::Ask, "mcp__files__*"},
  };
  for (const auto& c : cases) {
    auto verdict = rule_decide("mcp__files__read", c.rules);
    EXPECT_EQ(verdict.decision, c.decision);
    EXPECT_EQ(verdict.rule, c.rule);
  }
  // A default verdict equals the one for no matching rule.
  nlohmann::ordered_json json = ToolVerdict{};
  EXPECT_EQ(json.dump(), R"({"decision":"ask","rule":null})");
}

TEST(ToolRules, PatternChecks) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {std::string(300, 'a'), true},
      {std::string(301, 'a'), false},
      {[] {
         // The limit counts bytes, not characters. The euro sign takes three bytes in UTF-8, so
         // 100 of them make exactly 300 and pass.
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\u20ac";
         return s;
       }(),
       true},
      {[] {
         // 101 signs make 303 bytes and are refused, although they are far fewer than 300
         // characters.
         std::string s;
         for (int i = 0; i < 101; ++i) s += "\u20ac";
         return s;
       }(),
       false},
      {"a b", false},
      {"a\tb", false},
      {"a\u00a0b", false},
      {"a\u3000b", false},
      {"a\u0085b", false},
      {"mcp__x__*", true},
  };
  for (const auto& [pattern, ok] : cases) {
    auto checked = rule_pattern_check(pattern);
    EXPECT_EQ(checked.has_value(), ok) << pattern;
    // The refusals share one text, whether the pattern is empty, too long or holds white space,
    // Unicode spaces included.
    if (!checked) {
      EXPECT_EQ(checked.error().message(), "invalid input: a rule pattern is a tool name, with * for any characters");
    }
  }
}

TEST(ToolRules, SetListDeleteAndServerRemoval) {
  testing::ToolsWorld world;
  auto& db = *world.database;
  ASSERT_TRUE(rule_set(*world.manager, db, "mcp__files__read", ToolDecision::Deny));
  std::int64_t created = 0;
  {
    auto connection = db.lock();
    // Only notes that a row exists: the variable becomes 1 or 0, not the timestamp. The block
    // releases the connection before rule_set is handed the database again.
    created = connection->prepare("SELECT created_ms FROM tool_rules").value().step().value() ? 1 : 0;
  }
  ASSERT_EQ(created, 1);
  ASSERT_TRUE(rule_set(*world.manager, db, "mcp__files__read", ToolDecision::Allow));
  ASSERT_TRUE(rule_set(*world.manager, db, "never_there", std::nullopt));
  // Three changes, three events: the new rule, its overwrite, and the deletion of a pattern that
  // was never stored.
  EXPECT_EQ(world.events.count("mcp-changed", {{"rules", true}}), 3u);
  // A bad pattern writes, audits and emits nothing, also for a deletion.
  world.events.clear();
  EXPECT_FALSE(rule_set(*world.manager, db, "a b", std::nullopt));
  EXPECT_TRUE(world.events.events().empty());

  // Near misses for the two removals below: other servers with similar names, wildcards wider than
  // one server, and a prefix in capitals.
  for (const char* pattern : {"mcp__files__*", "*", "mcp__*", "mcp__files2__read", "MCP__FILES__x", "mcp__a_b__x",
                              "mcp__axb__x"}) {
    ASSERT_TRUE(rule_set(*world.manager, db, pattern, ToolDecision::Ask));
  }
  auto connection = db.lock();
  ASSERT_TRUE(rules_delete_for_server(*connection, "files"));
  ASSERT_TRUE(rules_delete_for_server(*connection, "a_b"));
  std::vector<std::string> left;
  auto rules = tool_rules_list(*connection);
  ASSERT_TRUE(rules);
  for (const auto& rule : *rules) left.push_back(rule.pattern);
  // Removal compares the server prefix without letter case, so "MCP__FILES__x" goes too, although
  // pattern_matches is case-sensitive. The underscore in "a_b" is literal, not a one-character
  // wildcard, so "mcp__axb__x" stays.
  EXPECT_EQ(left, (std::vector<std::string>{"*", "mcp__*", "mcp__axb__x", "mcp__files2__read"}));
  auto audit = connection->prepare("SELECT count(*) FROM audit_log WHERE action = 'tool.rule' AND detail = 'removed'")
                   .value();
  ASSERT_TRUE(audit.step().value());
  // The one row comes from deleting "never_there". The refused pattern and the two removals by
  // server add none with this action and detail.
  EXPECT_EQ(audit.column_int(0), 1);
}

}  // namespace
}  // namespace zuvo::tools
