/*
 * Holds the parts of a run that need no terminal or queue: names and JSON for the front end, the
 * check of the settings, and the texts sent to the agent. The procedure prompt opens a run, and a
 * correction text follows each failed verification that still has a round left. Command output
 * goes through a filter on its way into a correction, because it can hold terminal control codes.
 * Apart from the lookup in the run table, which locks its mutex, the functions work on their
 * arguments alone.
 */
#include "kestrix/kestrix_run.hpp"

#include <fmt/format.h>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::kestrix {

namespace {

// Bounds how much output a correction carries; the end is kept, where the failure is usually
// reported.
constexpr std::size_t kTailLimit = 4096;

// An absent value becomes null, so its key is still present in the JSON.
template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string_view focus_name(Focus focus) {
  switch (focus) {
    case Focus::Security: return "security";
    case Focus::Performance: return "performance";
    default: return "general";
  }
}

// Compares against focus_name, so the two directions cannot drift apart. The match is exact and
// case-sensitive, and a new Focus must be added to this list to be found.
std::optional<Focus> focus_from_name(std::string_view name) {
  for (auto focus : {Focus::General, Focus::Security, Focus::Performance}) {
    if (focus_name(focus) == name) return focus;
  }
  return std::nullopt;
}

std::string_view phase_name(Phase phase) {
  switch (phase) {
    case Phase::Working: return "working";
    case Phase::Verifying: return "verifying";
    case Phase::Passed: return "passed";
    case Phase::Failed: return "failed";
    // Stands for Cancelled; a new phase without its own case would also be reported under this
    // name.
    default: return "cancelled";
  }
}

// Decides both whether a start is refused because of an existing run and whether a cancel has
// anything to do.
bool phase_active(Phase phase) { return phase == Phase::Working || phase == Phase::Verifying; }

nlohmann::ordered_json to_json(const KestrixConfig& config) {
  nlohmann::ordered_json out;
  out["command"] = config.command;
  out["maxRounds"] = config.max_rounds;
  out["timeoutSecs"] = config.timeout_secs;
  out["focus"] = focus_name(config.focus);
  return out;
}

nlohmann::ordered_json to_json(const KestrixRun& run) {
  nlohmann::ordered_json out;
  out["target"] = run.target;
  out["sessionId"] = run.session_id;
  out["config"] = to_json(run.config);
  out["task"] = run.task;
  out["phase"] = phase_name(run.phase);
  out["round"] = run.round;
  out["startedMs"] = run.started_ms;
  out["endedMs"] = optional_json(run.ended_ms);
  auto verifications = nlohmann::ordered_json::array();
  for (const auto& v : run.verifications) verifications.push_back(to_json(v));
  out["verifications"] = std::move(verifications);
  out["awaiting"] = optional_json(run.awaiting);
  out["note"] = optional_json(run.note);
  return out;
}

// Returns a copy made under the lock, so the caller can read it while the passes go on changing
// the entry.
std::optional<KestrixRun> kestrix_run_of(KestrixRuns& runs, const std::string& target) {
  std::lock_guard lock(runs.mutex);
  auto found = runs.entries.find(target);
  if (found == runs.entries.end()) return std::nullopt;
  return found->second.run;
}

Status validate_verify_config(std::string_view command, std::uint64_t max_rounds, std::uint64_t timeout_secs) {
  if (auto checked = verifier::checked_verification_command(command); !checked) return fail(checked.error());
  // Zero is allowed: the command is then run once and a failure ends the run without a correction.
  if (max_rounds > 5) return fail(CommandError::invalid_input("at most 5 correction rounds"));
  return verifier::checked_verification_timeout(timeout_secs);
}

std::string procedure_prompt(const KestrixConfig& config, std::string_view task) {
  auto command = trimmed_text(config.command);
  std::string focus;
  if (config.focus == Focus::Security) {
    focus = ", with attention to security (input validation, injection, secrets, permissions)";
  } else if (config.focus == Focus::Performance) {
    focus = ", with attention to performance (complexity, allocations, I/O; measure where you can)";
  }
  // Gives "1 time", but "0 times" and "3 times".
  std::string times = config.max_rounds == 1 ? "time" : "times";
  return "[KESTRIX] Work on the task below with this procedure:\n"
         "1. Read the relevant code and what it depends on before changing anything.\n"
         "2. Write a short plan: files to change, order, risks, and how you will test it.\n"
         "3. Check the plan against the project's existing structure and conventions.\n"
         "4. Implement it.\n"
         "5. Run `" + command + "` yourself and fix what fails.\n"
         "6. Review your own diff for regressions" + focus + ".\n"
         "7. Finish with a report: what changed, what you ran and the results. Say plainly what is not verified.\n"
         "When you finish, ZUVO runs `" + command + "` in the workspace and sends you any failure, up to " +
         std::to_string(config.max_rounds) + " " + times + ".\n"
         "\n"
         "Task:\n" + std::string(task);
}

// Works in two steps: escape sequences are cut out byte by byte, then control characters are
// dropped by code point. The order matters, because dropping ESC first would leave the rest of
// each sequence behind as text. ESC[31m, "red", ESC[0m comes out as "red", not "[31mred[0m".
std::string printable_output(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // An ESC that is the very last byte starts no sequence; it is copied and then dropped as a
    // control character by the second step.
    if (c == 0x1b && i + 1 < text.size()) {
      char kind = text[i + 1];
      if (kind == '[') {  // CSI: parameters, then one final byte
        std::size_t end = i + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
        // `i` stays on the final byte and the loop's increment steps past it. For an unterminated
        // sequence `end` is the text's size, so the rest is swallowed and the loop ends.
        i = end;
      } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {  // strings up to BEL or ST
        std::size_t end = i + 2;
        while (end < text.size() && text[end] != '\a' && !(text[end] == 0x1b && end + 1 < text.size() && text[end + 1] == '\\')) ++end;
        // BEL is one byte, ST is two (ESC and a backslash), so for ST the index moves one further
        // to cover the backslash.
        i = (end < text.size() && text[end] == 0x1b) ? end + 1 : end;
      } else {  // intermediate bytes, then one final byte (ESC ( B, ESC =, ...)
        // In ESC ( B the "(" is skipped as an intermediate byte and "B" is the final one; in ESC =
        // there is none, and "=" is final at once.
        std::size_t end = i + 1;
        while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) ++end;
        i = end;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  std::string printable;
  printable.reserve(out.size());
  for (char32_t ch : code_points(out)) {
    // CR LF becomes LF. A line redrawn with bare returns runs together: "50%", CR, "100%" gives
    // "50%100%".
    if (ch == U'\r') continue;
    if (ch == U'\t' || ch == U'\n' || !is_control(ch)) append_utf8(printable, ch);
  }
  return printable;
}

std::string correction_text(const KestrixConfig& config, std::uint32_t round, const verifier::Verification& outcome) {
  // Filtered before it is cut, so the limit is spent on visible text and the cut cannot land
  // inside an escape sequence.
  auto tail = verifier::utf8_tail(printable_output(outcome.output), kTailLimit);
  tail = to_utf8(trim_end(to_u32(tail)));
  std::string what;
  // Tested first, so a timed-out command is reported as such even if an exit code is present. With
  // neither, the command counts as not run.
  if (outcome.timed_out) {
    what = "did not finish within " + std::to_string(config.timeout_secs) + " s";
  } else if (outcome.exit_code) {
    what = "exited with code " + std::to_string(*outcome.exit_code);
  } else {
    what = "could not be run";
  }
  // One decimal: 12340 ms is shown as "12.3".
  auto seconds = fmt::format("{:.1f}", static_cast<double>(outcome.duration_ms) / 1000.0);
  auto command = trimmed_text(config.command);
  return "[KESTRIX] Verification failed (correction round " + std::to_string(round) + " of " +
         std::to_string(config.max_rounds) + "): `" + command + "` " + what + " after " + seconds + " s.\n" +
         "Last output:\n```\n" + tail + "\n```\n" + "Find the cause, fix it, run `" + command + "` again, and report.";
}

}  // namespace zuvo::kestrix
