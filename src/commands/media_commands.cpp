// media_url: a loopback URL for an image, a video, a sound file or a PDF shown in the web view.
#include "commands/areas.hpp"

namespace zuvo::commands {

std::span<const Binding> media_commands() { return {}; }

}  // namespace zuvo::commands
