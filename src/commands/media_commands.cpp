// media_url: a loopback URL for an image, a video, a sound file or a PDF shown in the web view.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "media/media_registry.hpp"

namespace zuvo::commands {

namespace {

Reply media_url(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto& state = ctx.state();
  return reply(media::media_url(state.media, state.data_dir, state.workspace, path));
}

}  // namespace

std::span<const Binding> media_commands() {
  static const Binding bindings[] = {{"media_url", media_url}};
  return bindings;
}

}  // namespace zuvo::commands
