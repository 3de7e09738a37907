// One agent's detection result as the front end receives it, the help-text check inside it, and
// the cache of the last detection that launches read the check from.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/catalogue.hpp"

namespace zuvo::agents {

enum class AuthState { Found, NotFound, Unknown };

// What the installed version's help texts say about the catalogue's launch flags.
struct FlagCheck {
  std::string source;                                    // the help commands read, " of " the version
  std::optional<std::string> error;                      // why the check was not made or stopped
  std::map<std::string, std::string> modes_unavailable;  // mode name to the refusal
  std::map<std::string, std::string> efforts_unavailable;
  bool efforts_unchecked = false;
  std::vector<std::string> missing;  // catalogue flags the help texts lack

  bool lacks(std::string_view flag) const { return std::ranges::find(missing, flag) != missing.end(); }
};

// What the checks of one probe found: program, version, sign-in and flag check.
struct ProbeFindings {
  std::optional<std::string> path;
  std::optional<std::string> version;
  std::optional<std::string> version_error;
  AuthState auth = AuthState::Unknown;
  std::optional<std::string> auth_detail;
  std::optional<FlagCheck> flag_check;
};

struct AgentInfo {
  std::string id;
  std::string name;
  std::string vendor;
  ProbeFindings found;
  bool resume_supported = false;
  std::optional<std::string> noninteractive;
  std::string install_hint;
  bool accepts_prompt = false;
  bool accepts_brief_flag = false;
  bool accepts_model = false;
  std::optional<std::map<std::string, std::vector<std::string>>> mode_args;
  std::optional<std::string> plan_note;
  std::optional<std::map<std::string, std::vector<std::string>>> effort_args;
  bool resume_by_id = false;
  bool names_conversations = false;
  bool can_fork = false;
};

// The record of `entry` with what its probe found; the yes/no fields follow the flag check's
// `missing` list (nothing counts as missing without a check).
AgentInfo agent_info_assemble(const AgentCatalogueEntry& entry, ProbeFindings found);

std::string_view auth_state_name(AuthState state);
// Every key, in the record's order; absent values are null.
nlohmann::ordered_json to_json(const AgentInfo& info);
nlohmann::ordered_json to_json(const FlagCheck& check);

// The last completed detection; empty until the first one ends.
struct AgentsCache {
  std::mutex lock;
  std::optional<std::vector<AgentInfo>> agents;

  // A copy of one agent's flag check; none without a detection, a record or a check.
  std::optional<FlagCheck> flag_check_of(std::string_view id);
};

}  // namespace zuvo::agents
