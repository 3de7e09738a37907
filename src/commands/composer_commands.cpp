// The composer's queue commands, immediate send, pane states and the KESTRIX runs.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "composer/agent_actions.hpp"
#include "composer/message_text.hpp"
#include "db/audit_log.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::composer;

constexpr std::size_t kPaneStatesLimit = 64;

Reply composer_bind_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto session = ctx.optional_arg<std::uint32_t>("sessionId");
  auto& state = ctx.state();
  return reply(state.composer_panes->bind(*state.db, target, session));
}

Reply composer_state_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto& state = ctx.state();
  auto out = TRY(composer_state_of(*state.composer_panes, *state.db, *state.terminals, target));
  return Reply::success(to_json(out));
}

Reply composer_queue_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto text = ctx.arg<std::string>("text");
  auto interrupt = ctx.arg<bool>("interrupt");
  TRY(validate_target(target));
  auto checked = TRY(validate_message_text(text));
  auto db = ctx.state().db->lock();
  auto queued = TRY(queue_message(*db, target, checked, interrupt));
  return Reply::success(to_json(queued));
}

Reply composer_edit_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto text = ctx.arg<std::string>("text");
  auto checked = TRY(validate_message_text(text));
  auto db = ctx.state().db->lock();
  auto edited = TRY(edit_message(*db, id, checked));
  return Reply::success(to_json(edited));
}

Reply composer_move_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto index = ctx.arg<std::uint64_t>("index");
  auto db = ctx.state().db->lock();
  return reply(move_message(*db, id, index));
}

Reply composer_cancel_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto db = ctx.state().db->lock();
  return reply(cancel_message(*db, id));
}

Reply composer_pause_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto paused = ctx.arg<bool>("paused");
  TRY(validate_target(target));
  auto db = ctx.state().db->lock();
  return reply(set_target_paused(*db, target, paused));
}

Reply composer_interrupt_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto& state = ctx.state();
  auto screen = TRY(composer_interrupt(*state.composer_panes, *state.db, *state.terminals, target));
  return Reply::success(terminals::to_json(screen));
}

Reply composer_send_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto text = ctx.arg<std::string>("text");
  auto force = ctx.arg<bool>("force");
  auto delivery = delivery_context(ctx.state());
  auto sent = TRY(deliver_now(delivery, target, text, force));
  return Reply::success(to_json(sent));
}

Reply pane_states_command(CommandContext& ctx) {
  auto targets = ctx.arg<std::vector<std::string>>("targets");
  if (targets.size() > kPaneStatesLimit) {
    return Reply::error(
        CommandError::invalid_input("at most " + std::to_string(kPaneStatesLimit) + " panes per call"));
  }
  for (const auto& target : targets) {
    TRY(validate_target(target));
  }
  auto& state = ctx.state();
  auto out = nlohmann::ordered_json::array();
  for (const auto& target : targets) {
    nlohmann::ordered_json entry;
    entry["target"] = target;
    auto composer = composer_state_of(*state.composer_panes, *state.db, *state.terminals, target);
    entry["composer"] = composer ? to_json(*composer) : nlohmann::ordered_json(nullptr);
    auto run = kestrix::kestrix_run_of(*state.kestrix_runs, target);
    entry["kestr"] = run ? kestrix::to_json(*run) : nlohmann::ordered_json(nullptr);
    out.push_back(std::move(entry));
  }
  return Reply::success(std::move(out));
}

// The run's settings; every field required, the focus one of its three words.
kestrix::KestrixConfig config_arg(CommandContext& ctx) {
  auto value = ctx.arg<nlohmann::json>("config");
  if (!value.is_object()) {
    ctx.fail_arg("config", "invalid type: " + detail::describe_json(value) + ", expected struct KestrixConfig");
  }
  auto field = [&](const char* name) -> const nlohmann::json& {
    if (!value.contains(name)) ctx.fail_arg("config", std::string("missing field `") + name + "`");
    return value[name];
  };
  kestrix::KestrixConfig config;
  std::string reason;
  auto command = detail::decode<std::string>(field("command"), reason);
  auto rounds = command ? detail::decode<std::uint32_t>(field("maxRounds"), reason) : std::nullopt;
  auto timeout = rounds ? detail::decode<std::uint64_t>(field("timeoutSecs"), reason) : std::nullopt;
  auto focus = timeout ? detail::decode<std::string>(field("focus"), reason) : std::nullopt;
  if (!focus) ctx.fail_arg("config", reason);
  auto known = kestrix::focus_from_name(*focus);
  if (!known) {
    ctx.fail_arg("config", "unknown variant `" + *focus + "`, expected one of `general`, `security`, `performance`");
  }
  config.command = *command;
  config.max_rounds = *rounds;
  config.timeout_secs = *timeout;
  config.focus = *known;
  return config;
}

Reply kestrix_start_command(CommandContext& ctx) {
  kestrix::StartRequest request;
  request.target = ctx.arg<std::string>("target");
  request.text = ctx.arg<std::string>("text");
  request.config = config_arg(ctx);
  auto& state = ctx.state();
  request.workspace_roots = state.workspace.roots();
  auto runs = kestrix_context(state);
  auto started = TRY(kestrix::kestrix_start(runs, *state.composer_panes, request));
  audit_log_write(*state.db, "kestrix.start", started.title, started.run.config.command);
  return Reply::success(kestrix::to_json(started.run));
}

Reply kestrix_state_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  TRY(validate_target(target));
  auto run = kestrix::kestrix_run_of(*ctx.state().kestrix_runs, target);
  return Reply::success(run ? kestrix::to_json(*run) : nlohmann::ordered_json(nullptr));
}

Reply kestrix_cancel_command(CommandContext& ctx) {
  auto target = ctx.arg<std::string>("target");
  auto runs = kestrix_context(ctx.state());
  return reply(kestrix::kestrix_cancel(runs, target));
}

constexpr Binding kComposerBindings[] = {
    {"composer_bind", composer_bind_command},
    {"composer_state", composer_state_command},
    {"composer_queue", composer_queue_command},
    {"composer_edit", composer_edit_command},
    {"composer_move", composer_move_command},
    {"composer_cancel", composer_cancel_command},
    {"composer_pause", composer_pause_command},
    {"composer_interrupt", composer_interrupt_command},
    {"composer_send", composer_send_command},
    {"pane_states", pane_states_command},
    {"kestrix_start", kestrix_start_command},
    {"kestrix_state", kestrix_state_command},
    {"kestrix_cancel", kestrix_cancel_command},
};

}  // namespace

std::span<const Binding> composer_commands() { return kComposerBindings; }

}  // namespace zuvo::commands
