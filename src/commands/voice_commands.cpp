/*
 * Answers the speech and voice commands: a handler takes its arguments from the CommandContext and
 * returns a Reply, and a table pairs it with its command name. Voice replies go to the hub in the
 * application state, while the speech handlers give fixed answers.
 */
#include "commands/areas.hpp"
#include "common/utf8.hpp"
#include "state/app_state.hpp"
#include "voice/voice_hub.hpp"

namespace zuvo::commands {

namespace {

Reply voice_reply(CommandContext& ctx) {
  auto id = ctx.arg<std::uint64_t>("id");
  bool handled = ctx.arg<bool>("handled");
  auto said = ctx.optional_arg<std::string>("said");
  auto& hub = ctx.state().voice;
  // False without a hub; the command itself succeeds either way.
  return Reply::success(hub && hub->reply(id, {handled, std::move(said)}));
}

Reply voice_info(CommandContext& ctx) {
  auto& discovery = ctx.state().voice_discovery;
  // Covers both the test and the read, so no other holder of the mutex can reset the path in
  // between.
  std::lock_guard lock(discovery.mutex);
  if (!discovery.path) return Reply::success(nullptr);
  return Reply::success(repair_utf8(discovery.path->string()));
}

// This platform's back end has no speech program; the pages read aloud with the web view's voices.
Reply speech_available(CommandContext&) { return Reply::success(false); }

Reply speech_say(CommandContext& ctx) {
  (void)ctx.arg<std::string>("text");
  return Reply::plain_failure("no speech program is installed (espeak-ng or speech-dispatcher)");
}

Reply speech_stop(CommandContext&) { return Reply::success(false); }

const Binding kVoiceBindings[] = {
    {"speech_available", speech_available},
    {"speech_say", speech_say},
    {"speech_stop", speech_stop},
    {"voice_info", voice_info},
    {"voice_reply", voice_reply},
};

}  // namespace

std::span<const Binding> voice_commands() { return kVoiceBindings; }

}  // namespace zuvo::commands
