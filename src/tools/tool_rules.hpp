// Per-tool rules: a pattern over tools' full names ("mcp__<server id>__<tool>", `*` for any run of
// characters, no escape) with allow, ask or deny. Deny beats ask beats allow; no rule means ask.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"
#include "tools/tool_manager.hpp"

namespace zuvo::tools {

enum class ToolDecision { Allow, Ask, Deny };  // in order of strictness

std::string_view decision_word(ToolDecision decision);
std::optional<ToolDecision> decision_from_word(std::string_view word);

struct ToolRule {
  std::string pattern;
  ToolDecision decision = ToolDecision::Ask;
};

struct ToolVerdict {
  ToolDecision decision = ToolDecision::Ask;
  std::optional<std::string> rule;
};

void to_json(nlohmann::ordered_json& out, const ToolRule& rule);
void to_json(nlohmann::ordered_json& out, const ToolVerdict& verdict);

std::string tool_full_name(std::string_view server_id, std::string_view tool);

bool pattern_matches(std::string_view pattern, std::string_view full_name);
ToolVerdict rule_decide(std::string_view full_name, const std::vector<ToolRule>& rules);
// 1 to 300 bytes without white space or control characters.
Status rule_pattern_check(std::string_view pattern);

// In ascending byte order of the pattern; rows with an unknown decision are left out.
Result<std::vector<ToolRule>> tool_rules_list(db::Connection& connection);
// Stores (or, without a decision, deletes) the rule and writes its audit row, on a held connection.
Status rule_write(db::Connection& connection, std::string_view pattern, std::optional<ToolDecision> decision);
// Checks the pattern, writes the rule under the database lock, then tells the pages.
Status rule_set(ToolManager& manager, db::Database& database, std::string_view pattern,
                std::optional<ToolDecision> decision);
// Deletes every rule of the server: patterns that begin with its prefix, ASCII case aside.
Status rules_delete_for_server(db::Connection& connection, std::string_view server_id);

}  // namespace zuvo::tools
