#include "commands/areas.hpp"

namespace zuvo::commands {

// An empty span, so this area adds nothing to all_bindings.
std::span<const Binding> app_core_commands() { return {}; }

}  // namespace zuvo::commands
