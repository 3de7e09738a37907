/*
 * Combines a static catalogue row with one probe's findings into a record, turns that record into
 * JSON and serves flag checks from the cache. The flag check can only take abilities away: a flag
 * counts as offered when the catalogue has it and the check doesn't list it as missing. The JSON
 * writers use ordered_json, so keys come out in the order they are assigned.
 */
#include "agents/detect_info.hpp"

#include <numeric>

#include "common/json_optional.hpp"
#include "common/text.hpp"

namespace zuvo::agents {

namespace {

using nlohmann::ordered_json;

std::vector<std::string> copied(TextList texts) { return {texts.begin(), texts.end()}; }

}  // namespace

std::string_view auth_state_name(AuthState state) {
  switch (state) {
    case AuthState::Found: return "found";
    case AuthState::NotFound: return "notFound";
    case AuthState::Unknown: break;
  }
  return "unknown";
}

// `check` points into `found`, so `found` may be moved into the record only after the last use of
// `offered` and `check`.
AgentInfo agent_info_assemble(const AgentCatalogueEntry& entry, ProbeFindings found) {
  const auto* check = found.flag_check ? &*found.flag_check : nullptr;
  auto offered = [&](const std::optional<std::string_view>& flag) {
    return flag.has_value() && !(check && check->lacks(*flag));
  };

  AgentInfo info;
  info.id = entry.id;
  info.name = entry.name;
  info.vendor = entry.vendor;
  info.install_hint = entry.install_hint;
  info.noninteractive = std::string(entry.noninteractive);
  // This and the brief flag come from the catalogue alone; missing help text doesn't change them.
  info.accepts_prompt = entry.prompt_mode != PromptMode::None;
  info.accepts_brief_flag = entry.brief_flag.has_value();
  info.accepts_model = offered(entry.model_flag);
  if (entry.resume_last_args && !entry.resume_last_args->empty()) {
    // The resume arguments are looked up as one text: "a" and "b" are missing only if the list
    // holds "a b", not if it holds just "a".
    auto resume = joined(*entry.resume_last_args, " ");
    info.resume_supported = !(check && check->lacks(resume));
  }
  info.resume_by_id = offered(entry.resume_by_id_flag);
  info.names_conversations = offered(entry.session_id_flag);
  // Copying builds on resuming by id, so a fork flag alone is not enough.
  info.can_fork = offered(entry.fork_flag) && info.resume_by_id;
  if (entry.mode_args) {
    std::map<std::string, std::vector<std::string>> modes;
    for (auto mode : kAgentModes) modes[std::string(agent_mode_name(mode))] = copied((*entry.mode_args)[index_of(mode)]);
    info.mode_args = std::move(modes);
    if (entry.plan_note) info.plan_note = std::string(*entry.plan_note);
  }
  if (entry.effort_prefix) {
    std::map<std::string, std::vector<std::string>> efforts;
    for (auto effort : kReasoningEfforts) {
      // Each effort is a single argument, prefix and value joined directly, the same form a launch
      // passes.
      efforts[std::string(reasoning_effort_name(effort))] = {std::string(*entry.effort_prefix) +
                                                             std::string(entry.efforts[index_of(effort)])};
    }
    info.effort_args = std::move(efforts);
  }
  info.found = std::move(found);
  return info;
}

ordered_json to_json(const FlagCheck& check) {
  ordered_json out;
  out["source"] = check.source;
  out["error"] = or_null(check.error);
  out["modesUnavailable"] = ordered_json(check.modes_unavailable);
  out["effortsUnavailable"] = ordered_json(check.efforts_unavailable);
  out["effortsUnchecked"] = check.efforts_unchecked;
  out["missing"] = check.missing;
  return out;
}

ordered_json to_json(const AgentInfo& info) {
  ordered_json out;
  out["id"] = info.id;
  out["name"] = info.name;
  out["vendor"] = info.vendor;
  out["path"] = or_null(info.found.path);
  out["version"] = or_null(info.found.version);
  out["versionError"] = or_null(info.found.version_error);
  out["auth"] = auth_state_name(info.found.auth);
  out["authDetail"] = or_null(info.found.auth_detail);
  out["resumeSupported"] = info.resume_supported;
  out["noninteractive"] = or_null(info.noninteractive);
  out["installHint"] = info.install_hint;
  out["acceptsPrompt"] = info.accepts_prompt;
  out["acceptsBriefFlag"] = info.accepts_brief_flag;
  out["acceptsModel"] = info.accepts_model;
  out["modeArgs"] = or_null(info.mode_args);
  out["planNote"] = or_null(info.plan_note);
  out["effortArgs"] = or_null(info.effort_args);
  out["resumeById"] = info.resume_by_id;
  out["namesConversations"] = info.names_conversations;
  out["canFork"] = info.can_fork;
  // Both branches must have one type, hence the explicit ordered_json around nullptr.
  out["flagCheck"] = info.found.flag_check ? to_json(*info.found.flag_check) : ordered_json(nullptr);
  return out;
}

std::optional<FlagCheck> AgentsCache::flag_check_of(std::string_view id) {
  std::lock_guard guard(lock);
  if (!agents) return std::nullopt;
  for (const auto& agent : *agents) {
    // Returned as a copy made under the lock, so it stays valid when a later detection replaces
    // the list.
    if (agent.id == id) return agent.found.flag_check;
  }
  return std::nullopt;
}

}  // namespace zuvo::agents
