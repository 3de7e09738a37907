#include "tools/tool_rules.hpp"

#include "common/utf8.hpp"
#include "db/audit_log.hpp"
#include "db/durable_writes.hpp"

namespace zuvo::tools {

std::string_view decision_word(ToolDecision decision) {
  switch (decision) {
    case ToolDecision::Allow:
      return "allow";
    case ToolDecision::Ask:
      return "ask";
    case ToolDecision::Deny:
      return "deny";
  }
  return "ask";
}

std::optional<ToolDecision> decision_from_word(std::string_view word) {
  if (word == "allow") return ToolDecision::Allow;
  if (word == "ask") return ToolDecision::Ask;
  if (word == "deny") return ToolDecision::Deny;
  return std::nullopt;
}

void to_json(nlohmann::ordered_json& out, const ToolRule& rule) {
  out = {{"pattern", rule.pattern}, {"decision", decision_word(rule.decision)}};
}

void to_json(nlohmann::ordered_json& out, const ToolVerdict& verdict) {
  out = nlohmann::ordered_json::object();
  out["decision"] = decision_word(verdict.decision);
  out["rule"] = verdict.rule ? nlohmann::ordered_json(*verdict.rule) : nlohmann::ordered_json(nullptr);
}

std::string tool_full_name(std::string_view server_id, std::string_view tool) {
  return "mcp__" + std::string(server_id) + "__" + std::string(tool);
}

bool pattern_matches(std::string_view pattern, std::string_view full_name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto star = pattern.find('*', start);
    parts.push_back(pattern.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start));
    if (star == std::string_view::npos) break;
    start = star + 1;
  }
  if (parts.size() == 1) return pattern == full_name;
  auto first = parts.front();
  auto last = parts.back();
  if (full_name.size() < first.size() + last.size()) return false;
  if (!full_name.starts_with(first) || !full_name.ends_with(last)) return false;
  auto rest = full_name.substr(first.size(), full_name.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    auto at = rest.find(parts[i]);
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at + parts[i].size());
  }
  return true;
}

ToolVerdict rule_decide(std::string_view full_name, const std::vector<ToolRule>& rules) {
  const ToolRule* best = nullptr;
  for (const auto& rule : rules) {
    if (!pattern_matches(rule.pattern, full_name)) continue;
    if (!best || rule.decision > best->decision ||
        (rule.decision == best->decision && rule.pattern.size() > best->pattern.size())) {
      best = &rule;
    }
  }
  if (!best) return {};
  return {best->decision, best->pattern};
}

Status rule_pattern_check(std::string_view pattern) {
  bool bad = pattern.empty() || pattern.size() > 300;
  for (std::size_t at = 0; !bad && at < pattern.size();) {
    auto decoded = decode_utf8_at(pattern, at);
    bad = !decoded.valid || decoded.code == U' ' || is_control(decoded.code) || is_unicode_space(decoded.code);
    at += decoded.length;
  }
  if (bad) return fail(CommandError::invalid_input("a rule pattern is a tool name, with * for any characters"));
  return {};
}

Result<std::vector<ToolRule>> tool_rules_list(db::Connection& connection) {
  auto statement = connection.prepare_cached("SELECT pattern, decision FROM tool_rules ORDER BY pattern");
  if (!statement) return fail(statement.error());
  std::vector<ToolRule> rules;
  while (true) {
    auto has_row = statement->step();
    if (!has_row) return fail(has_row.error());
    if (!*has_row) break;
    if (statement->is_null(0) || statement->is_null(1)) {
      return fail(CommandError::db({0, "a tool rule holds NULL"}));
    }
    auto decision = decision_from_word(statement->column_text(1));
    if (decision) rules.push_back({statement->column_text(0), *decision});
  }
  return rules;
}

Status rule_write(db::Connection& connection, std::string_view pattern, std::optional<ToolDecision> decision) {
  // A trust decision: a denial taken back by a power cut would let the tool run unasked.
  return db::durable_transaction(connection, [&]() -> Status {
    Result<db::Statement> statement =
        decision ? connection.prepare(
                       "INSERT INTO tool_rules (pattern, decision, created_ms) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(pattern) DO UPDATE SET decision = excluded.decision")
                 : connection.prepare("DELETE FROM tool_rules WHERE pattern = ?1");
    if (!statement) return fail(statement.error());
    statement->bind(1, pattern);
    if (decision) statement->bind(2, decision_word(*decision)).bind(3, now_ms());
    if (auto ran = statement->run(); !ran) return ran;
    (void)audit_log_insert(connection, "user", "tool.rule", pattern,
                           decision ? decision_word(*decision) : std::string_view("removed"));
    return {};
  });
}

Status rule_set(ToolManager& manager, db::Database& database, std::string_view pattern,
                std::optional<ToolDecision> decision) {
  if (auto checked = rule_pattern_check(pattern); !checked) return checked;
  {
    auto connection = database.lock();
    auto written = rule_write(*connection, pattern, decision);
    manager.records.forget_rules();
    if (!written) return written;
  }
  manager.emit("mcp-changed", {{"rules", true}});
  return {};
}

Status rules_delete_for_server(db::Connection& connection, std::string_view server_id) {
  std::string like;
  for (char c : tool_full_name(server_id, "")) {
    if (c == '\\' || c == '%' || c == '_') like.push_back('\\');
    like.push_back(c);
  }
  like.push_back('%');
  auto statement = connection.prepare("DELETE FROM tool_rules WHERE pattern LIKE ?1 ESCAPE '\\'");
  if (!statement) return fail(statement.error());
  statement->bind(1, like);
  return statement->run();
}

}  // namespace zuvo::tools
