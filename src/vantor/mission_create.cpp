/*
 * Builds a mission in two stages: mission_config_from_json checks the shape of the settings, and
 * mission_create checks their limits, the plan, the folder and the repository before storing
 * anything. The locks are taken after all those checks, missions lock first and database lock
 * second, so a refused mission leaves no row behind. A mission without a plan goes on to Planning;
 * one with a plan gets its tasks stored and waits in Ready for approval.
 */
#include "vantor/mission_create.hpp"

#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "git/worktree_create.hpp"
#include "verifier/verification.hpp"
#include "missions/mission_log.hpp"
#include "missions/mission_state_changes.hpp"
#include "missions/mission_store.hpp"
#include "missions/plan_checks.hpp"
#include "missions/plan_store.hpp"
#include "platform/random.hpp"

namespace zuvo::vantor {

namespace {

using nlohmann::json;

constexpr std::size_t kObjectiveMax = 6000;
constexpr std::uint32_t kParallelMax = 4;
constexpr std::uint32_t kRoundsMax = 3;

// Empty means the field is fine. Null counts as missing, so {"mode": null} passes while
// {"objective": null} gives "missing field `objective`". `is` is the json type test to apply to
// the value.
std::optional<std::string> wrong(const json& value, const char* key, bool (json::*is)() const noexcept,
                                 bool required) {
  auto found = value.find(key);
  if (found == value.end() || found->is_null()) {
    if (!required) return std::nullopt;
    return std::string("missing field `") + key + "`";
  }
  if (!((*found).*is)()) return std::string("`") + key + "` has the wrong type";
  return std::nullopt;
}

// `role` serves just the wording of the error; the same two agents are accepted as planner and as
// worker.
Status agent_check(const std::string& role, const std::string& agent) {
  if (agent == "claude" || agent == "codex") return {};
  return fail(CommandError::invalid_input("the " + role +
                                          " must be Claude Code or Codex (the agents whose progress ZUVOFORGE can "
                                          "follow), not " + agent));
}

}  // namespace

Result<MissionConfig> mission_config_from_json(const json& value) {
  if (!value.is_object()) return fail(CommandError::invalid_input("the mission's settings are not an object"));
  struct Field {
    const char* key;
    bool (json::*is)() const noexcept;
    bool required;
  };
  // Checking the whole table first is what lets the code below index required keys directly:
  // operator[] on a const json object must not be given a missing key. The first problem in table
  // order is the one reported.
  const Field fields[] = {{"objective", &json::is_string, true},          {"planner", &json::is_string, true},
                          {"worker", &json::is_string, true},             {"mode", &json::is_string, false},
                          {"maxParallel", &json::is_number_integer, true}, {"maxRounds", &json::is_number_integer, true},
                          {"verifyCommand", &json::is_string, false},     {"verifyTimeoutSecs", &json::is_number_integer, true},
                          {"allowUncommitted", &json::is_boolean, true}};
  for (const auto& field : fields) {
    if (auto problem = wrong(value, field.key, field.is, field.required)) {
      return fail(CommandError::invalid_input(*problem));
    }
  }
  MissionConfig config;
  config.objective = value["objective"].get<std::string>();
  config.planner = value["planner"].get<std::string>();
  config.worker = value["worker"].get<std::string>();
  // A missing or null mode stays unset, whereas a text that names no mode is an error.
  if (value.contains("mode") && !value["mode"].is_null()) {
    config.mode = missions::agent_mode_from_text(value["mode"].get<std::string>());
    if (!config.mode) return fail(CommandError::invalid_input("unknown mode " + value["mode"].get<std::string>()));
  }
  // A negative number also passes is_number_integer, and reading it as unsigned would wrap: -1
  // would become 18446744073709551615.
  for (const char* key : {"maxParallel", "maxRounds", "verifyTimeoutSecs"}) {
    if (value[key].is_number_integer() && !value[key].is_number_unsigned() && value[key].get<std::int64_t>() < 0) {
      return fail(CommandError::invalid_input(std::string("`") + key + "` is out of range"));
    }
  }
  auto max_parallel = value["maxParallel"].get<std::uint64_t>();
  auto max_rounds = value["maxRounds"].get<std::uint64_t>();
  // Tested at 64 bits because the cast below would cut the value: 4294967297 would turn into 1 and
  // pass as a valid count.
  if (max_parallel > UINT32_MAX || max_rounds > UINT32_MAX) {
    return fail(CommandError::invalid_input("a count is out of range"));
  }
  config.max_parallel = static_cast<std::uint32_t>(max_parallel);
  config.max_rounds = static_cast<std::uint32_t>(max_rounds);
  if (value.contains("verifyCommand") && !value["verifyCommand"].is_null()) {
    config.verify_command = value["verifyCommand"].get<std::string>();
  }
  // Stays at 64 bits and is not limited here; mission_create checks its range.
  config.verify_timeout_secs = value["verifyTimeoutSecs"].get<std::uint64_t>();
  config.allow_uncommitted = value["allowUncommitted"].get<bool>();
  return config;
}

Result<missions::Mission> mission_create(MissionEngine& engine, MissionHost& host, const MissionConfig& config,
                                         std::optional<std::vector<missions::PlannedTask>> plan) {
  auto objective = trimmed_text(config.objective);
  if (objective.empty()) return fail(CommandError::invalid_input("the mission needs an objective"));
  // The length is counted in code points after trimming, not in bytes, so "é" counts as one
  // although UTF-8 needs two bytes for it.
  if (to_u32(objective).size() > kObjectiveMax) {
    return fail(CommandError::invalid_input("the objective is longer than " + std::to_string(kObjectiveMax) +
                                            " characters"));
  }
  TRY(agent_check("planner", config.planner));
  TRY(agent_check("worker", config.worker));
  // An unset mode passes; Plan is the one mode refused.
  if (config.mode == missions::AgentMode::Plan) {
    return fail(CommandError::invalid_input("the agents of a mission change files; plan mode is for the planner only"));
  }
  if (config.max_parallel < 1 || config.max_parallel > kParallelMax) {
    return fail(CommandError::invalid_input("between 1 and " + std::to_string(kParallelMax) +
                                            " tasks run at the same time"));
  }
  // Zero is allowed here, unlike for max_parallel: a mission may have no correction rounds.
  if (config.max_rounds > kRoundsMax) {
    return fail(CommandError::invalid_input("at most " + std::to_string(kRoundsMax) + " correction rounds"));
  }
  // A blank command is stored as none, and mission_integrated then finishes without a check of the
  // merged result.
  std::optional<std::string> command;
  if (config.verify_command && !trim(to_u32(*config.verify_command)).empty()) {
    command = TRY(verifier::checked_verification_command(*config.verify_command));
  }
  // Both ends are included: 10 and 3600 pass, 9 and 3601 do not.
  if (config.verify_timeout_secs < 10 || config.verify_timeout_secs > 3600) {
    return fail(CommandError::invalid_input("the verification timeout must be between 10 s and 1 h"));
  }
  if (plan) {
    // The validated plan replaces the given one, so what is stored below is what plan_validate
    // returned.
    plan = TRY(missions::plan_validate(std::move(*plan)));
  }
  auto root = host.workspace_root();
  if (!root) return fail(CommandError::no_workspace());
  // Asked before the repository is touched, because the git check below is told that the folder is
  // trusted.
  if (!host.workspace_trusted()) {
    return fail(CommandError::conflict("VANTOR's agents run without their own folder trust prompt, so a mission needs "
                                       "a folder you trust: trust this folder first."));
  }
  auto check = TRY(git::worktree_base_check(*root, git::RepoTrust::Trusted));
  if (check.unavailable) {
    return fail(CommandError::invalid_input("VANTOR runs every task in a worktree of its own, which is not possible "
                                            "here: " + *check.unavailable));
  }
  // The permission is stored with the mission as well, since mission_worktree_ensure counts
  // uncommitted changes again at approval, when the folder may look different.
  if (check.uncommitted_count > 0 && !config.allow_uncommitted) {
    return fail(git::uncommitted_changes_error(check.uncommitted_count));
  }
  auto now = static_cast<std::uint64_t>(now_ms());
  // The id is "vm" and eight hex digits, ten characters in all.
  missions::Mission mission{.id = "vm" + platform::random_uuid_hex().substr(0, 8),
                            .repo_root = check.repo_root.value_or(""),
                            .folder = root->string(),
                            .objective = objective,
                            .state = missions::MissionState::Draft,
                            .planner = config.planner,
                            .worker = config.worker,
                            .mode = config.mode,
                            .max_parallel = config.max_parallel,
                            .max_rounds = config.max_rounds,
                            .verify_command = command,
                            .verify_timeout_secs = config.verify_timeout_secs,
                            .allow_uncommitted = config.allow_uncommitted,
                            .created_ms = now,
                            .updated_ms = now};

  auto held = engine.lock();
  auto database = host.db();
  // Held to the end, so other holders of this lock do not see the mission in Draft between the
  // insert and the state change.
  auto locked = database->lock();
  TRY(missions::mission_insert(*locked, mission));
  if (!plan) {
    TRY(missions::mission_set_state(*locked, mission.id, missions::MissionState::Planning));
    TRY(missions::mission_event_add(*locked, mission.id, std::nullopt, "created", "the mission was created"));
  } else {
    // The tasks are stored before the state changes, so a mission does not become Ready when
    // storing its plan fails.
    TRY(missions::mission_plan_store(*locked, mission.id, *plan, mission.worker));
    TRY(missions::mission_set_state(*locked, mission.id, missions::MissionState::Ready));
    // The count picks the ending: 1 gives "1 task", 3 gives "3 tasks".
    auto n = plan->size();
    TRY(missions::mission_event_add(*locked, mission.id, std::nullopt, "planned",
                                    "a plan of " + std::to_string(n) + " task" + (n == 1 ? "" : "s") +
                                        " was given; it waits for your approval"));
  }
  // Read back because the local `mission` still says Draft, while the row already has its new
  // state.
  return missions::mission_get(*locked, mission.id);
}

}  // namespace zuvo::vantor
