/*
 * Two immediate actions on the agent bound to a pane, both starting from the session that
 * `ComposerPanes` maps to the target. The interrupt reads the screen and hook state and writes an
 * Esc byte only while the agent counts as busy. The direct send validates its input, then holds
 * the delivery lock while it reads the screen, types and records, so a queue pass, which takes the
 * same lock, cannot type in between. Its message is stored before typing and afterwards marked
 * sent or failed by the outcome.
 */
#include "composer/agent_actions.hpp"

#include "composer/message_text.hpp"
#include "db/audit_log.hpp"
#include "terminals/terminal_ops.hpp"

namespace zuvo::composer {

namespace {
constexpr const char* kNoAgent = "no running agent in this pane";
}

Result<terminals::ScreenState> composer_interrupt(ComposerPanes& panes, db::Database& db,
                                                  terminals::TerminalRegistry& registry, const std::string& target) {
  auto session = panes.session_of(target);
  if (!session) return fail(CommandError::invalid_input(kNoAgent));
  auto process = pane_process_state(registry, *session);
  if (!process) return fail(std::move(process.error()));
  auto found = terminals::terminal_get(registry, *session);
  if (!found) return fail(std::move(found.error()));
  auto info = terminals::terminal_info_with_state(**found);
  if (!agent_busy(process->screen, info.hook)) {
    return fail(CommandError::conflict("the agent is not working (" + process->screen.reason + ")"));
  }
  if (auto written = terminals::terminal_write_bytes(registry, *session, "\x1b"); !written) {
    return fail(std::move(written.error()));
  }
  // Logged only after the write succeeded, so a refused or failed interrupt leaves no entry.
  audit_log_write(db, "agent.interrupt", target, process->screen.reason);
  return process->screen;
}

nlohmann::ordered_json to_json(const SendOutcome& outcome) {
  nlohmann::ordered_json out;
  out["sent"] = outcome.sent;
  out["message"] = outcome.message ? to_json(*outcome.message) : nlohmann::ordered_json(nullptr);
  out["screen"] = terminals::to_json(outcome.screen);
  return out;
}

Result<SendOutcome> deliver_now(DeliveryContext& ctx, const std::string& target, const std::string& raw, bool force) {
  if (auto valid = validate_target(target); !valid) return fail(std::move(valid.error()));
  auto text = validate_message_text(raw);
  if (!text) return fail(std::move(text.error()));
  auto session = ctx.panes.session_of(target);
  if (!session) return fail(CommandError::invalid_input(kNoAgent));

  std::lock_guard delivery(ctx.panes.delivery_lock());
  auto process = settled_process_state(ctx.registry, *session);
  if (!process) return fail(std::move(process.error()));
  if (!process->running) return fail(CommandError::invalid_input("the agent in this pane is not running"));
  // Stays empty when `force` lets an Unknown screen through; only a recognised prompt hands the
  // engine to the typing step.
  std::optional<std::string> engine;
  switch (process->screen.kind) {
    case terminals::ScreenKind::Prompt:
      engine = process->engine;
      break;
    case terminals::ScreenKind::Draft:
      return fail(CommandError::conflict("Not sent: " + process->screen.reason +
                                         ". Send or clear it in the agent's terminal first, so the two are not sent "
                                         "together."));
    case terminals::ScreenKind::Unknown:
      if (force) break;
      [[fallthrough]];
    default:
      // Busy, Dialog and an unforced Unknown are a normal result, not an error: nothing was stored
      // or typed, and the caller gets the screen to explain why.
      return SendOutcome{false, std::nullopt, process->screen};
  }
  // Checked before recording, so a refused text leaves no row in the history.
  auto paste = terminals::check_bracketed_paste(ctx.registry, *session, *text);
  if (auto* refusal = std::get_if<std::string>(&paste)) return fail(CommandError::invalid_input(*refusal));

  // The lambda's scope ends the database lock before the typing step; the lock is taken again
  // below to store the outcome.
  Result<ComposerMessage> recorded = [&] {
    auto db = ctx.db.lock();
    return record_sent_message(*db, target, *text, *session, process->engine);
  }();
  if (!recorded) return fail(std::move(recorded.error()));
  auto outcome = ctx.type(ctx.registry, *session, engine, *text);
  auto db = ctx.db.lock();
  if (outcome.kind == terminals::PasteOutcome::Kind::Submitted) {
    if (auto marked = mark_message_sent(*db, recorded->id); !marked) return fail(std::move(marked.error()));
    auto sent = message_by_id(*db, recorded->id);
    if (!sent) return fail(std::move(sent.error()));
    return SendOutcome{true, std::move(*sent), process->screen};
  }
  // Every outcome but Submitted is final here: the message is marked failed at once, without the
  // retries that queued messages get.
  if (auto marked = mark_message_failed(*db, recorded->id, outcome.text); !marked) return fail(std::move(marked.error()));
  return fail(CommandError::conflict("Not sent: " + outcome.text + "."));
}

}  // namespace zuvo::composer
