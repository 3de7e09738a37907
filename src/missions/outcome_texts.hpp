// The words the engine uses about an ended agent or a failed check, the correction message sent
// back to a task's agent, and the texts of the two memory entries a finished task leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "missions/mission_records.hpp"

namespace zuvo::missions {

// "ended with exit code {}", else the fallback.
std::string agent_end_text(std::optional<std::int32_t> exit_code, std::string_view fallback);
// "did not finish within {} s", "exited with code {}" or "could not be run".
std::string verification_outcome_text(const Verification& verification, std::uint64_t timeout_secs);

// The six-line message after a failed check; `rounds_sent` corrections went before it.
std::string correction_message(std::string_view task_key, std::uint32_t rounds_sent, std::uint32_t max_rounds,
                               std::string_view verify_command, std::uint64_t timeout_secs,
                               const Verification& verification);

// "{key} · {title}".
std::string task_label(const MissionTask& task);

// The texts of a done task's mission memory entries: the verified one when the mission has a
// command and the given run passed; the agent's report (controls dropped, trimmed, cut) when it
// is not empty. The engine writes them, verified first.
struct TaskMemoryTexts {
  std::optional<std::string> verified;
  std::optional<std::string> reported;
};
TaskMemoryTexts task_memory_texts(const Mission& mission, const MissionTask& task,
                                  const std::optional<Verification>& verification);

// "what {label} reported could not be kept in the mission's memory: {message}".
std::string task_memory_failure_text(const MissionTask& task, std::string_view message);

}  // namespace zuvo::missions
