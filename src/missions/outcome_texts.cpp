/*
 * Builds the sentences used about missions: how an agent or a check ended, the correction that
 * follows a failed check, and the texts for a task's memory entries. The functions share no state
 * and store nothing; they turn the records they are given into strings. verification_outcome_text
 * supplies the middle of the correction, and task_label names the task in both memory texts and in
 * the failure text.
 */
#include "missions/outcome_texts.hpp"

#include <fmt/format.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "missions/plan_checks.hpp"

namespace zuvo::missions {

namespace {

// The most output a correction quotes, in bytes.
constexpr std::size_t kCorrectionOutputTail = 4096;
constexpr std::size_t kVerifiedCommandMax = 300;
constexpr std::size_t kReportedMax = 1500;

// Tabs and line feeds stay; every other control character goes.
std::string without_report_controls(std::string_view text) {
  std::u32string kept;
  for (char32_t c : to_u32(text)) {
    if (c == U'\t' || c == U'\n' || !is_control(c)) kept += c;
  }
  // Trimming comes after the filter, because dropping a control character can leave white space at
  // either end. A report of nothing but controls and spaces ends up empty, and task_memory_texts
  // then leaves `reported` unset.
  return to_utf8(trim(kept));
}

}  // namespace

std::string agent_end_text(std::optional<std::int32_t> exit_code, std::string_view fallback) {
  if (exit_code) return "ended with exit code " + std::to_string(*exit_code);
  return std::string(fallback);
}

std::string verification_outcome_text(const Verification& verification, std::uint64_t timeout_secs) {
  // The timeout is tested first, so a run that also carries an exit code is still described as
  // unfinished.
  if (verification.timed_out) return "did not finish within " + std::to_string(timeout_secs) + " s";
  if (verification.exit_code) return "exited with code " + std::to_string(*verification.exit_code);
  return "could not be run";
}

std::string correction_message(std::string_view task_key, std::uint32_t rounds_sent, std::uint32_t max_rounds,
                               std::string_view verify_command, std::uint64_t timeout_secs,
                               const Verification& verification) {
  // With rounds_sent 0 and max_rounds 3 this reads "correction 1 of 3". The cast widens before the
  // addition, so the largest 32-bit count does not wrap to 0. A duration_ms of 12340 prints as
  // "12.3 s".
  std::string out = fmt::format(
      "[VANTOR task {}] Verification failed (correction {} of {}): `{}` {} after {:.1f} s in your worktree.", task_key,
      static_cast<std::uint64_t>(rounds_sent) + 1, max_rounds, verify_command,
      verification_outcome_text(verification, timeout_secs), static_cast<double>(verification.duration_ms) / 1000.0);
  out += "\nLast output:\n```\n";
  out += verifier::utf8_tail(verification.output, kCorrectionOutputTail);
  out += "\n```\n";
  out += fmt::format("Find the cause, fix it, run `{}` yourself, and report.", verify_command);
  return out;
}

std::string task_label(const MissionTask& task) { return task.key + " \u00B7 " + task.title; }

TaskMemoryTexts task_memory_texts(const Mission& mission, const MissionTask& task,
                                  const std::optional<Verification>& verification) {
  TaskMemoryTexts texts;
  const std::string label = task_label(task);
  if (verification && verification->passed && mission.verify_command) {
    texts.verified = fmt::format("{} is done: `{}` passed on its work (ZUVOFORGE ran it).", label,
                                 truncate_chars(*mission.verify_command, kVerifiedCommandMax));
  }
  // The report does not depend on the check: a task with no passing run can still get this text.
  if (task.summary) {
    auto report = without_report_controls(*task.summary);
    if (!report.empty()) {
      texts.reported = fmt::format("{}, as its agent reported: {}", label, truncate_chars(report, kReportedMax));
    }
  }
  return texts;
}

std::string task_memory_failure_text(const MissionTask& task, std::string_view message) {
  return fmt::format("what {} reported could not be kept in the mission's memory: {}", task_label(task), message);
}

}  // namespace zuvo::missions
