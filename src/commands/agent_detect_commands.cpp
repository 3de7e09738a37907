// agents_detect: the catalogue's agents as installed here, from the cache unless a fresh
// detection is asked for.
#include "agents/detect.hpp"
#include "state/app_state.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

nlohmann::ordered_json agents_json(const std::vector<agents::AgentInfo>& list) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& info : list) out.push_back(agents::to_json(info));
  return out;
}

Reply agents_detect(CommandContext& ctx) {
  auto refresh = ctx.arg<bool>("refresh");
  auto& cache = ctx.state().agents_cache;
  auto detected = agents::agents_detect_cached(cache, refresh);
  return Reply::success(agents_json(detected));
}

}  // namespace

std::span<const Binding> agent_detect_commands() {
  static const Binding bindings[] = {
      {"agents_detect", agents_detect},
  };
  return bindings;
}

}  // namespace zuvo::commands
