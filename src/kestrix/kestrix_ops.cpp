/*
 * Moves each run between working and verifying until it passes, fails or is cancelled. A start
 * queues the prompt and records its message id; the pass on the ticking thread watches that
 * message and, once the agent's turn is over, hands a verification to another thread. That round
 * either ends the run or queues a correction and puts the run back to working, which the next pass
 * picks up. All of them share the run table under its mutex, and where the database lock is needed
 * as well it is taken second.
 */
#include "kestrix/kestrix_ops.hpp"

#include <thread>
#include <utility>

#include "common/counted.hpp"
#include "composer/message_text.hpp"
#include "composer/queue_store.hpp"
#include "terminals/screen_reading.hpp"

namespace zuvo::kestrix {

namespace {

// Callers hold the run table's mutex. `awaiting` is left as it was, which is harmless to the pass
// because it looks at that id only in the Working phase.
void end_run(KestrixRun& run, Phase phase, std::optional<std::string> note, std::int64_t now) {
  run.phase = phase;
  run.ended_ms = static_cast<std::uint64_t>(now);
  run.note = std::move(note);
}

// The folder of the session's active worktree when it still exists.
std::optional<std::filesystem::path> worktree_folder(db::Database& db, std::uint32_t session) {
  // Declared before the statement, so it is destroyed after it: the connection stays locked for as
  // long as the statement exists.
  auto held = db.lock();
  auto statement = held->prepare(
      "SELECT path FROM worktrees WHERE session_id = ?1 AND state = 'active' ORDER BY updated_ms DESC LIMIT 1");
  if (!statement) return std::nullopt;
  statement->bind(1, static_cast<std::int64_t>(session));
  auto row = statement->step();
  // A failed step and an empty result are treated alike; the caller then falls back to another
  // folder.
  if (!row || !*row) return std::nullopt;
  std::filesystem::path path = statement->column_text(0);
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return std::nullopt;
  return path;
}

// A missing stamp counts as quiet. With a stamp of 10000 and quiet_ms 2000, the answer is false at
// 11999 and true from 12000 on.
bool quiet(const std::optional<std::uint64_t>& stamp, std::int64_t now, std::int64_t quiet_ms) {
  return !stamp || now - static_cast<std::int64_t>(*stamp) >= quiet_ms;
}

// What the watch makes of a run that waits for its message; none: nothing changes yet.
struct Verdict {
  std::optional<std::string> failure;
  bool turn_over = false;
};

// The checks run from cheap to costly: the message's state first, then the rest of the queue, then
// the live terminal. An error result makes the pass end the run as failed, just as a verdict with
// a failure does.
Result<Verdict> watch_run(KestrixContext& ctx, const KestrixRun& run) {
  Result<composer::ComposerMessage> message = fail(CommandError::internal(""));
  Result<std::vector<composer::ComposerMessage>> pending = std::vector<composer::ComposerMessage>();
  {
    // Both reads share one lock, so message and queue belong to the same moment; the lock is
    // released before the terminal calls below.
    auto db = ctx.db->lock();
    message = composer::message_by_id(*db, *run.awaiting);
    if (message) pending = composer::pending_messages(*db, run.target);
  }
  if (!message) return fail(std::move(message.error()));
  if (!pending) return fail(std::move(pending.error()));
  if (message->state == "pending") return Verdict{};
  if (message->state == "cancelled") return Verdict{"the KESTRIX message was cancelled"};
  // Work the agent never received is never verified.
  if (message->state == "failed") {
    return Verdict{message->last_error ? *message->last_error : std::string("the KESTRIX message was not delivered")};
  }
  // Other messages still queued for the pane mean more work is coming, so the turn is not over
  // even if the screen shows a prompt.
  if (!pending->empty()) return Verdict{};
  // The session recorded on the message wins over the one the run was started in.
  auto session_id = message->session_id.value_or(run.session_id);
  auto session = terminals::terminal_get(*ctx.terminals, session_id);
  if (!session) return fail(std::move(session.error()));
  auto info = terminals::terminal_info_with_state(**session);
  if (!info.running) return Verdict{"the agent stopped"};
  auto process = composer::pane_process_state(*ctx.terminals, session_id);
  if (!process) return fail(std::move(process.error()));
  auto now = ctx.now();
  auto sent = message->sent_ms.value_or(0);
  // Output within the gap after sending does not count as a reply. For a message sent at 10000,
  // output at 10400 is ignored and output at 10401 counts.
  bool replied = info.last_own_output_ms && static_cast<std::int64_t>(*info.last_own_output_ms) > sent + kReplyGapMs;
  // A prompt on screen and silence from both sides are required in every case; a reply or the
  // fallback time must come on top. Sent at 10000 with the last output at 10300, there is no
  // reply, so the turn is over at 20000 at the earliest; with output at 12000 it can be over at
  // 15000.
  bool over = process->screen.kind == terminals::ScreenKind::Prompt && quiet(info.last_input_ms, now, kTurnUserQuietMs) &&
              quiet(info.last_own_output_ms, now, kTurnAgentQuietMs) && (replied || now - sent >= kTurnFallbackMs);
  return Verdict{std::nullopt, over};
}

// Copies of what a round needs, so that it can be started after the table's lock is released.
struct Round {
  std::string target;
  KestrixConfig config;
  std::filesystem::path folder;
};

// The thread is never joined, so the body has to own everything it uses. std::thread reports a
// failed start by throwing std::system_error.
void start_round_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    // No thread: the run stays verifying until the user cancels it.
  }
}

// Queues the correction at the front of the pane's queue; the message id.
Result<std::int64_t> queue_correction(db::Database& database, const std::string& target, const std::string& text) {
  auto checked = composer::validate_message_text(text);
  if (!checked) return fail(std::move(checked.error()));
  // One lock covers queueing and moving, so no other holder of it can see the correction at the
  // back of the queue.
  auto db = database.lock();
  auto queued = composer::queue_message(*db, target, *checked, false);
  if (!queued) return fail(std::move(queued.error()));
  if (auto moved = composer::move_message(*db, queued->id, 0); !moved) return fail(std::move(moved.error()));
  return queued->id;
}

}  // namespace

// Everything that can be refused without the run table is checked before its mutex is taken, and
// the table changes only after the prompt is queued, so a refused start leaves an earlier run's
// entry untouched.
Result<Started> kestrix_start(KestrixContext& ctx, composer::ComposerPanes& panes, const StartRequest& request) {
  if (auto valid = composer::validate_target(request.target); !valid) return fail(std::move(valid.error()));
  auto session_id = panes.session_of(request.target);
  if (!session_id) return fail(CommandError::invalid_input("no running agent in this pane"));
  auto session = terminals::terminal_get(*ctx.terminals, *session_id);
  if (!session) return fail(std::move(session.error()));
  auto info = terminals::terminal_info_with_state(**session);

  std::filesystem::path folder;
  // The session's worktree comes first, then the first workspace root, then the terminal's own
  // directory. The choice is stored with the run and serves all its rounds.
  if (auto worktree = worktree_folder(*ctx.db, *session_id)) {
    folder = *worktree;
  } else if (request.workspace_roots && !request.workspace_roots->empty()) {
    folder = request.workspace_roots->front();
  } else {
    folder = info.cwd;
  }
  const auto& config = request.config;
  if (auto valid = validate_verify_config(config.command, config.max_rounds, config.timeout_secs); !valid) {
    return fail(std::move(valid.error()));
  }
  auto task = composer::validate_message_text(request.text);
  if (!task) return fail(std::move(task.error()));

  // Held from the check for an active run to the insertion, so two starts for one pane cannot both
  // get through.
  std::lock_guard lock(ctx.runs->mutex);
  auto existing = ctx.runs->entries.find(request.target);
  if (existing != ctx.runs->entries.end() && phase_active(existing->second.run.phase)) {
    return fail(CommandError::conflict("an KESTRIX run is already active in this pane"));
  }
  // The procedure wraps the task in more text, so the result has to pass the message check on its
  // own.
  auto prompt = composer::validate_message_text(procedure_prompt(config, *task));
  if (!prompt) return fail(std::move(prompt.error()));
  Result<composer::ComposerMessage> queued = [&] {
    auto db = ctx.db->lock();
    return composer::queue_message(*db, request.target, *prompt, false);
  }();
  if (!queued) return fail(std::move(queued.error()));

  KestrixEntry entry;
  entry.run.target = request.target;
  entry.run.session_id = *session_id;
  entry.run.config = config;
  entry.run.task = *task;
  entry.run.started_ms = static_cast<std::uint64_t>(ctx.now());
  entry.run.awaiting = queued->id;
  entry.folder = folder;
  auto run = entry.run;
  // Replaces the pane's ended run, if there is one, along with its verifications and note.
  ctx.runs->entries[request.target] = std::move(entry);
  return Started{std::move(run), info.title};
}

// Cancelling a run that has already ended succeeds and keeps its outcome; only a pane without an
// entry gets not_found.
Status kestrix_cancel(KestrixContext& ctx, const std::string& target) {
  if (auto valid = composer::validate_target(target); !valid) return valid;
  std::lock_guard lock(ctx.runs->mutex);
  auto found = ctx.runs->entries.find(target);
  if (found == ctx.runs->entries.end()) return fail(CommandError::not_found("no KESTRIX run in this pane"));
  auto& entry = found->second;
  if (!phase_active(entry.run.phase)) return {};
  // Set while the run waits for a message and cleared when verifying begins. The result is ignored
  // because the run ends whether or not the message could still be cancelled.
  if (entry.run.awaiting) {
    auto db = ctx.db->lock();
    (void)composer::cancel_message(*db, *entry.run.awaiting);
  }
  if (entry.verification) {
    auto process = *entry.verification;
    entry.verification.reset();
    verifier::kill_verification(process);
  }
  // Set under the same lock as the kill, so the round's thread, which needs this mutex to report,
  // finds the run cancelled and drops its outcome.
  end_run(entry.run, Phase::Cancelled, "cancelled", ctx.now());
  return {};
}

// Verdicts are applied under the lock, but rounds are only collected there. They start after its
// release because a round locks the same mutex: a start_round that ran its body at once would
// otherwise deadlock.
std::vector<std::string> kestrix_pass(KestrixContext& ctx) {
  std::vector<std::string> changed;
  std::vector<Round> rounds;
  {
    std::lock_guard lock(ctx.runs->mutex);
    for (auto& [target, entry] : ctx.runs->entries) {
      auto& run = entry.run;
      // The page hears of changes only through the passes, a round's own (made on its thread) too.
      bool moved = std::exchange(entry.unannounced, false);
      if (run.phase == Phase::Working && run.awaiting) {
        auto verdict = watch_run(ctx, run);
        if (!verdict || verdict->failure) {
          end_run(run, Phase::Failed, verdict ? *verdict->failure : verdict.error().message(), ctx.now());
          moved = true;
        } else if (verdict->turn_over) {
          // Changed before the round starts, so the next pass does not judge the same turn again
          // and start a second round.
          run.phase = Phase::Verifying;
          run.awaiting.reset();
          moved = true;
          rounds.push_back({target, run.config, entry.folder});
        }
      }
      if (moved) changed.push_back(target);
    }
  }
  for (auto& round : rounds) {
    // The context and the round are captured by value, since the body may outlive this call and
    // the caller's context.
    auto body = [ctx, round]() mutable { kestrix_verify_round(ctx, round.target, round.config, round.folder); };
    if (ctx.start_round) {
      ctx.start_round(std::move(body));
    } else {
      start_round_thread(std::move(body));
    }
  }
  return changed;
}

// The mutex is not held while the command runs, which may take minutes; the table is locked
// briefly in the callback and again for the outcome. The entry is looked up anew each time instead
// of being kept by reference across the gap.
void kestrix_verify_round(KestrixContext ctx, std::string target, KestrixConfig config, std::filesystem::path folder) {
  verifier::VerificationRequest request{config.command, folder, config.timeout_secs};
  auto outcome = verifier::run_verification(request, [&](const platform::ProcessRecord& process) {
    std::lock_guard lock(ctx.runs->mutex);
    auto found = ctx.runs->entries.find(target);
    if (found == ctx.runs->entries.end()) return;
    // Kept so that a cancel can find the process and kill it.
    found->second.verification = process;
    found->second.unannounced = true;
  });
  std::lock_guard lock(ctx.runs->mutex);
  auto found = ctx.runs->entries.find(target);
  if (found == ctx.runs->entries.end()) return;
  auto& entry = found->second;
  entry.verification.reset();
  entry.unannounced = true;
  auto& run = entry.run;
  if (run.phase != Phase::Verifying) return;  // cancelled or replaced meanwhile
  run.verifications.push_back(outcome);
  if (outcome.passed) {
    end_run(run, Phase::Passed, std::nullopt, ctx.now());
    return;
  }
  // `round` counts corrections already sent. With max_rounds 2, failures at round 0 and 1 each
  // queue a correction and the third, at round 2, ends the run; with 0 the first failure ends it.
  if (run.round >= run.config.max_rounds) {
    end_run(run, Phase::Failed,
            "verification still fails after " + counted(run.round, "correction round"), ctx.now());
    return;
  }
  ++run.round;
  // Takes the database lock while the run table's mutex is held, the same order as in start and
  // cancel.
  auto queued = queue_correction(*ctx.db, run.target, correction_text(run.config, run.round, outcome));
  if (!queued) {
    end_run(run, Phase::Failed, queued.error().message(), ctx.now());
    return;
  }
  // The pass watches a run only when it is Working and has an awaited id; both change under one
  // lock, so it never sees half of this step.
  run.awaiting = *queued;
  run.phase = Phase::Working;
}

}  // namespace zuvo::kestrix
