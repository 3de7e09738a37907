// Mission commands: creation, the list and one mission's view, plan edits; approving a plan,
// cancelling, resuming and deleting a mission, each off the IPC thread with its audit row and
// "vantor-changed" event after a success.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "commands/context.hpp"
#include "commands/reply.hpp"
#include "db/audit_log.hpp"
#include "common/unicode_text.hpp"
#include "missions/planned_task.hpp"
#include "vantor/mission_control.hpp"
#include "vantor/mission_create.hpp"
#include "vantor/mission_delete.hpp"
#include "vantor/mission_views.hpp"
#include "vantor/plan_edit.hpp"

namespace zuvo::commands {

namespace {

// The engine's own host; none while the engine does not run.
Result<vantor::MissionHostPtr> engine_host(AppState& state) {
  // An empty pointer means the engine has no host, and it becomes an error the commands can answer
  // with. On success the caller holds the pointer in its Result for as long as it uses the host.
  if (auto host = state.missions->host()) return host;
  return fail(CommandError::internal("the mission engine is not running"));
}

// The shared course of the approve, cancel, resume and delete commands. The body gets the engine,
// the host and the id, and returns a result; an error from it ends the command before the audit
// row and the event. Cancelling mission "m1" with success writes a "vantor.cancel" row with target
// "m1" and then emits "vantor-changed" with "m1".
template <typename Body>
Reply mission_command(CommandContext& ctx, std::string_view action, Body body) {
  auto id = ctx.arg<std::string>("id");
  auto& state = ctx.state();
  auto host = engine_host(state);
  if (!host) return Reply::error(host.error());
  // The first star opens the Result and the second the pointer inside it; both were checked above
  // or in engine_host.
  auto done = body(*state.missions, **host, id);
  if (!done) return Reply::error(done.error());
  // The row and the event use the id taken from the arguments and not the mission itself, so they
  // still work after a deletion.
  audit_log_write(*state.db, action, id, std::nullopt);
  ctx.app().emit("vantor-changed", id);
  return Reply::success();
}

Reply vantor_approve_command(CommandContext& ctx) {
  // An absent flag counts as false, so the caller has to ask for this permission explicitly.
  auto allow = ctx.optional_arg<bool>("allowUncommitted").value_or(false);
  return mission_command(ctx, "vantor.approve", [allow](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_approve(engine, host, id, allow);
  });
}

Reply vantor_cancel_command(CommandContext& ctx) {
  return mission_command(ctx, "vantor.cancel", [](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_cancel(engine, host, id);
  });
}

Reply vantor_resume_command(CommandContext& ctx) {
  return mission_command(ctx, "vantor.resume", [](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_resume(engine, host, id);
  });
}

Reply vantor_create_command(CommandContext& ctx) {
  auto config = vantor::mission_config_from_json(ctx.arg<nlohmann::json>("config"));
  if (!config) ctx.fail_arg("config", config.error().message());
  // Stays nullopt when no plan is given, which mission_create can tell apart from a plan that was
  // passed in.
  std::optional<std::vector<missions::PlannedTask>> plan;
  if (auto given = ctx.optional_arg<nlohmann::json>("plan")) {
    auto read = missions::planned_tasks_from_json(*given);
    if (!read) ctx.fail_arg("plan", read.error().message());
    plan = std::move(*read);
  }
  auto& state = ctx.state();
  auto host = engine_host(state);
  if (!host) return Reply::error(host.error());
  auto made = vantor::mission_create(*state.missions, **host, *config, std::move(plan));
  if (!made) return Reply::error(made.error());
  // The objective is cut as UTF-32, so the limit counts code points and can't split a character in
  // the middle of its UTF-8 bytes. An objective of 250 "é" keeps 200 of them, 400 bytes in UTF-8;
  // a shorter one stays whole. The view in the next statement points into this variable, so it has
  // to be a named local.
  auto objective = to_u32(made->objective);
  audit_log_write(*state.db, "vantor.create", made->folder,
                  to_utf8(std::u32string_view(objective).substr(0, 200)));
  // The event carries the new mission's id, while the audit row above uses its folder as the
  // target.
  ctx.app().emit("vantor-changed", made->id);
  return Reply::success(vantor::mission_to_json(*made));
}

// Edits answer null and announce the mission; they leave no audit row.
template <typename Body>
Reply plan_command(CommandContext& ctx, Body body) {
  auto id = ctx.arg<std::string>("id");
  auto& state = ctx.state();
  auto host = engine_host(state);
  if (!host) return Reply::error(host.error());
  // An error from the body returns before the event, so listeners hear only of edits that
  // succeeded.
  auto done = body(*state.missions, **host, id);
  if (!done) return Reply::error(done.error());
  ctx.app().emit("vantor-changed", id);
  return Reply::success();
}

Reply vantor_set_plan_command(CommandContext& ctx) {
  auto plan = missions::planned_tasks_from_json(ctx.arg<nlohmann::json>("plan"));
  // The plan is read before the engine is looked up, so a malformed plan is reported even while
  // the engine is not running.
  if (!plan) ctx.fail_arg("plan", plan.error().message());
  // Capturing by reference and moving the plan out is sound only because plan_command calls the
  // body at most once and before it returns. A retry inside it would find the plan already moved
  // from.
  return plan_command(ctx, [&](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_set_plan(engine, host, id, std::move(*plan));
  });
}

Reply vantor_replan_command(CommandContext& ctx) {
  return plan_command(ctx, [](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_replan(engine, host, id);
  });
}

Reply vantor_delete_command(CommandContext& ctx) {
  // Deletion goes through mission_command and not plan_command, so it leaves an audit row as well
  // as the event.
  return mission_command(ctx, "vantor.delete", [](auto& engine, auto& host, const std::string& id) {
    return vantor::mission_delete(engine, host, id);
  });
}

Reply vantor_list_command(CommandContext& ctx) {
  auto host = engine_host(ctx.state());
  if (!host) return Reply::error(host.error());
  // Listing and viewing only pass on a result; they write no audit row and emit no event.
  return reply(vantor::mission_list(**host));
}

Reply vantor_view_command(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto host = engine_host(ctx.state());
  if (!host) return Reply::error(host.error());
  return reply(vantor::mission_view(*ctx.state().missions, **host, id));
}

const Binding kVantorBindings[] = {
    {"vantor_approve", vantor_approve_command},
    {"vantor_cancel", vantor_cancel_command},
    {"vantor_resume", vantor_resume_command},
    {"vantor_create", vantor_create_command},
    {"vantor_list", vantor_list_command},
    {"vantor_view", vantor_view_command},
    {"vantor_set_plan", vantor_set_plan_command},
    {"vantor_replan", vantor_replan_command},
    {"vantor_delete", vantor_delete_command},
};

}  // namespace

// The span points at the table above, which has static storage and so outlives the call.
std::span<const Binding> vantor_commands() { return kVantorBindings; }

}  // namespace zuvo::commands
