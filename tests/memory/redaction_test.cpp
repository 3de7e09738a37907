// The redaction of keys, tokens and passwords in memory texts, by one table of cases.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "memory/redaction.hpp"
#include "test_paths.hpp"

namespace zuvo::memory {
namespace {

const std::string kAws = "AKIAIOSFODNN7EXAMPLE";

// The cases are shared with the front end's secret scan of conversation exports, which must find
// exactly what the memory's redaction finds.
struct Case {
  std::string name;
  std::string text;
  std::string expected;
  RedactionCounts counts;
};

std::vector<Case> cases() {
  std::ifstream in(std::string(ZUVO_SOURCE_DIR) + "/tests/fixtures/secret_cases.json");
  auto table = nlohmann::json::parse(in);
  std::vector<Case> out;
  for (const auto& row : table) {
    Case c{row.at("name"), row.at("text"), row.at("redacted"), {}};
    for (const auto& [label, count] : row.at("counts").items()) c.counts[label] = count.get<std::uint32_t>();
    out.push_back(std::move(c));
  }
  return out;
}

// The case's text comes out as expected with its counts, and the rule over its own output
// changes and counts nothing.
void expect_redaction(const Case& c) {
  auto clean = memory_clean_text(c.text);
  ASSERT_TRUE(clean) << c.name << ": " << clean.error().detail();
  EXPECT_EQ(clean->text, c.expected) << c.name;
  EXPECT_EQ(clean->redacted, c.counts) << c.name;
  auto again = memory_clean_text(clean->text);
  ASSERT_TRUE(again) << c.name;
  EXPECT_EQ(again->text, clean->text) << c.name;
  EXPECT_TRUE(again->redacted.empty()) << c.name;
}

TEST(Redaction, TableOfCases) {
  auto all = cases();
  ASSERT_GE(all.size(), 30u) << "the shared table of cases was not read";
  for (const auto& c : all) expect_redaction(c);
}

TEST(Redaction, CountsListInLabelOrder) {
  auto clean = memory_clean_text("password=abcdefgh1 " + kAws + " xoxb-1234567890-abc");
  ASSERT_TRUE(clean);
  std::vector<std::string> labels;
  for (const auto& [label, count] : clean->redacted) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"AWS access key", "Assigned secret", "Slack token"}));
}

struct RuleCase {
  const char* name;
  std::string text;
  std::optional<std::string> expected;  // none: refused with `error`
  std::string error;
};

TEST(TextRule, LineEndsTrimLimitsAndControls) {
  const std::string three_bytes = "\u20AC";
  std::string max_chars, over;
  for (int i = 0; i < 2000; ++i) max_chars += three_bytes;
  over = max_chars + three_bytes;
  std::vector<RuleCase> table = {
      {"CR LF and lone CR", "\r\n\none\r\ntwo\rthree\t!\n\n", "one\ntwo\nthree\t!", ""},
      {"only white space", " \t\r\n\u00A0 ", std::nullopt, "a memory entry needs some text"},
      {"2000 three-byte characters", max_chars, max_chars, ""},
      {"2001 characters", over, std::nullopt, "a memory entry is at most 2000 characters"},
      {"trimming counts first", "  " + max_chars + "  ", max_chars, ""},
      {"vertical tab", "a\vb", std::nullopt, "a memory entry cannot contain control characters"},
      {"form feed", "a\fb", std::nullopt, "a memory entry cannot contain control characters"},
      {"NUL", std::string("a\0b", 3), std::nullopt, "a memory entry cannot contain control characters"},
      {"DEL", "a\x7F" "b", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+0080", "a\u0080b", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+009F", "a\u009Fb", std::nullopt, "a memory entry cannot contain control characters"},
      {"U+00A0 is not a control", "a\u00A0b", "a\u00A0b", ""},
  };
  for (const auto& c : table) {
    auto clean = memory_clean_text(c.text);
    if (c.expected) {
      ASSERT_TRUE(clean) << c.name << ": " << clean.error().detail();
      EXPECT_EQ(clean->text, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(clean) << c.name;
      EXPECT_EQ(clean.error().kind(), ErrorKind::InvalidInput) << c.name;
      EXPECT_EQ(clean.error().detail(), c.error) << c.name;
    }
  }
}

TEST(TextRule, RedactedTextMayPassTheLimit) {
  std::string text;
  for (int i = 0; i < 95; ++i) text += kAws + " ";  // 1995 characters
  auto clean = memory_clean_text(text);
  ASSERT_TRUE(clean);
  EXPECT_GT(clean->text.size(), 2000u);
  EXPECT_EQ(clean->redacted.at("AWS access key"), 95u);
}

}  // namespace
}  // namespace zuvo::memory
