/*
 * Decides when a queued message may be typed and carries out the attempt. A pass walks a copy of
 * the bindings, reads each queue under a short database lock and hands the head message to a
 * per-target delivery. That delivery takes the delivery lock, checks the pane, claims the message
 * in the database, types it and stores the outcome. A step that cannot go on leaves a hold text on
 * the pane, and a later pass starts again from the first check. The claim must come before the
 * typing, because the outcome is stored against the claimed row.
 */
#include "composer/delivery.hpp"

#include "terminals/terminal_ops.hpp"

namespace zuvo::composer {

namespace {

using terminals::HookStateKind;
using terminals::ScreenKind;

// What the agent's hook says against typing. For Draft and Dialog it stays silent, so that the
// more specific reason read from the screen is shown instead.
std::optional<std::string> hook_reason(const Readiness& facts) {
  if (!facts.hook || facts.screen.kind == ScreenKind::Draft || facts.screen.kind == ScreenKind::Dialog) {
    return std::nullopt;
  }
  switch (facts.hook->state) {
    case HookStateKind::Asking:
      return facts.hook->doing ? "the agent is waiting for your answer in the terminal (" + *facts.hook->doing + ")"
                               : std::string("the agent is waiting for your answer in the terminal");
    case HookStateKind::Working:
      return std::string("the agent is working");
    default:
      return std::nullopt;
  }
}

// Everything for one target, with the delivery lock held from the look at the pane to the end.
struct TargetDelivery {
  DeliveryContext& ctx;
  const std::string& target;
  std::uint32_t session;

  void hold(std::optional<std::string> text) { ctx.panes.set_hold(target, std::move(text)); }

  // True when an outcome was recorded.
  bool run(const ComposerMessage& head) {
    std::lock_guard delivery(ctx.panes.delivery_lock());
    auto found = terminals::terminal_get(ctx.registry, session);
    // The comma expression sets the hold text first and then returns false; the early exits below
    // use the same form.
    if (!found) return hold(found.error().message()), false;
    auto info = terminals::terminal_info_with_state(**found);
    if (!info.running) return hold("the agent is not running"), false;
    auto process = pane_process_state(ctx.registry, session);
    if (!process) return hold(process.error().message()), false;

    if (head.interrupt && agent_busy(process->screen, info.hook)) {
      // The message's own id is the key, which `record` forgets once the message is sent or
      // failed. This pass ends after the Esc, and the text is typed by a later one that finds the
      // agent ready.
      auto sent = ctx.panes.interrupt_once(head.id, [&] { return terminals::terminal_write_bytes(ctx.registry, session, "\x1b"); });
      hold(sent ? std::string("interrupting the current work (Esc sent)") : sent.error().message());
      return false;
    }
    auto now = ctx.now();
    // Readiness is judged under the delivery lock and from the same readings as the busy check, so
    // no other holder of that lock can type between this check and the typing.
    if (auto wait = readiness_hold({process->screen, info.hook, info.last_input_ms, info.last_own_output_ms, now})) {
      return hold(std::move(*wait)), false;
    }
    if (auto wait = retry_hold(head, now)) return hold(std::move(*wait)), false;

    // The block ends the database lock before typing, which `record` later takes again.
    std::optional<ComposerMessage> claimed;
    {
      auto db = ctx.db.lock();
      auto claim = claim_message(*db, head.id, session, process->engine);
      if (!claim) return hold(claim.error().message()), false;
      claimed = std::move(*claim);
    }
    if (!claimed) return false;  // no longer the pending head: moved, cancelled or re-bound meanwhile

    auto outcome = ctx.type(ctx.registry, session, process->engine, claimed->text);
    return record(*claimed, outcome);
  }

  // Stores one of three outcomes: submitted is sent, partly typed is failed for good, and nothing
  // typed goes back to the queue while attempts remain. The hold is cleared after a success and
  // otherwise says what happened.
  bool record(const ComposerMessage& claimed, const terminals::PasteOutcome& outcome) {
    using Kind = terminals::PasteOutcome::Kind;
    auto db = ctx.db.lock();
    Status stored;
    std::optional<std::string> text;
    if (outcome.kind == Kind::Submitted) {
      stored = mark_message_sent(*db, claimed.id);
      ctx.panes.forget_interrupt(claimed.id);
    } else if (outcome.kind == Kind::Typed) {
      // Some of it may be in the agent's input line: never typed again.
      stored = mark_message_failed(*db, claimed.id, outcome.text);
      ctx.panes.forget_interrupt(claimed.id);
      text = "a message failed: " + outcome.text;
    } else {
      // The row is read afresh because it may have changed during typing, when no database lock
      // was held; one that is no longer "delivering" is not overwritten.
      auto now = message_by_id(*db, claimed.id);
      if (!now) {
        stored = fail(std::move(now.error()));
      } else if (now->state != "delivering") {
        stored = fail(CommandError::conflict("message " + std::to_string(claimed.id) + " is " + now->state +
                                             ", not being delivered"));
      } else if (now->attempts < kMaxAttempts) {
        stored = release_message(*db, claimed.id, outcome.text);
        text = "not typed, trying again: " + outcome.text;
      } else {
        stored = mark_message_failed(
            *db, claimed.id, outcome.text + " (gave up after " + std::to_string(now->attempts) + " attempts)");
        text = "a message failed: " + outcome.text;
      }
    }
    // If the outcome could not be stored, the storage error becomes the hold text and the target
    // is not reported as changed.
    if (!stored) return hold(stored.error().message()), false;
    hold(std::move(text));
    return true;
  }
};

}  // namespace

bool agent_busy(const terminals::ScreenState& screen, const std::optional<terminals::AgentHookState>& hook) {
  return screen.kind == ScreenKind::Busy || (hook && hook->state == HookStateKind::Working);
}

// At a prompt the hook is asked first, then the user's typing, then the agent's output, and the
// first objection is the one shown. With the last input at 10000, a pass at 11999 still waits
// (1999 < 2000) and one at 12000 goes on to the output check.
std::optional<std::string> readiness_hold(const Readiness& facts) {
  auto hook = hook_reason(facts);
  switch (facts.screen.kind) {
    case ScreenKind::Prompt:
      if (hook) return hook;
      if (!quiet_since(facts.last_input_ms, facts.now, kUserQuietMs)) {
        return std::string("waiting until you stop typing in the terminal");
      }
      if (!quiet_since(facts.last_own_output_ms, facts.now, kAgentQuietMs)) {
        return std::string("waiting until the agent is quiet");
      }
      return std::nullopt;
    case ScreenKind::Draft:
      return facts.screen.reason + "; send or clear it in the terminal first";
    case ScreenKind::Dialog:
      return "the agent is asking something; answer it in the terminal (" + facts.screen.reason + ")";
    case ScreenKind::Busy:
      // A hook that says the agent is asking wins over the busy screen, since the user then has
      // something to do.
      return hook ? *hook : std::string("the agent is working");
    case ScreenKind::Unknown:
      break;
  }
  // An Unknown screen always holds the message, even without a hook; the queue has no counterpart
  // to the direct send's `force`.
  return hook ? *hook
              : "ZUVO cannot see the agent's input prompt (" + facts.screen.reason + "); send messages yourself";
}

// The remaining time is rounded up, so the text never says 0 s. With the last attempt at 10000 and
// now at 10500, 2500 ms remain and (2500 + 999) / 1000 gives 3.
std::optional<std::string> retry_hold(const ComposerMessage& head, std::int64_t now) {
  if (head.attempts == 0 || !head.last_attempt_ms || *head.last_attempt_ms + kRetryWaitMs <= now) return std::nullopt;
  auto remaining = *head.last_attempt_ms + kRetryWaitMs - now;
  auto seconds = (remaining + 999) / 1000;
  return "trying again in " + std::to_string(seconds) +
         " s: " + (head.last_error ? *head.last_error : std::string("the last attempt failed"));
}

std::vector<std::string> composer_pass(DeliveryContext& ctx) {
  std::vector<std::string> changed;
  for (const auto& [target, session] : ctx.panes.bindings()) {
    // Starts as an empty success, so when reading the pause flag fails, the error reported below
    // is taken from `paused`.
    Result<std::vector<ComposerMessage>> pending = std::vector<ComposerMessage>();
    Result<bool> paused = false;
    {
      // Released before the delivery runs, which locks the database itself.
      auto db = ctx.db.lock();
      paused = target_paused(*db, target);
      if (paused) pending = pending_messages(*db, target);
    }
    if (!paused || !pending) {
      // A failure stays with its own pane; the pass goes on to the next binding.
      ctx.panes.set_hold(target, (!paused ? paused.error() : pending.error()).message());
      continue;
    }
    // Checked before the pause, so a paused pane with nothing waiting shows no hold.
    if (pending->empty()) {
      ctx.panes.set_hold(target, std::nullopt);
      continue;
    }
    if (*paused) {
      ctx.panes.set_hold(target, "queue paused");
      continue;
    }
    const auto& head = pending->front();
    TargetDelivery delivery{ctx, target, session};
    if (delivery.run(head)) changed.push_back(target);
  }
  return changed;
}

}  // namespace zuvo::composer
