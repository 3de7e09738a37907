// agents_detect: the catalogue's agents as installed here, from the cache unless a fresh
// detection is asked for.
#include <exception>

#include "agents/detect.hpp"
#include "app/app_state.hpp"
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
  if (!refresh) {
    std::lock_guard lock(cache.lock);
    if (cache.agents) return Reply::success(agents_json(*cache.agents));
  }
  // The command already runs on the runtime's pool; the cache is not locked while probes run.
  std::vector<agents::AgentInfo> detected;
  try {
    detected = agents::agents_detect_blocking();
  } catch (const std::exception& error) {
    return Reply::error(CommandError::internal(std::string("background task failed: ") + error.what()));
  }
  auto answer = agents_json(detected);
  {
    std::lock_guard lock(cache.lock);
    cache.agents = std::move(detected);
  }
  return Reply::success(std::move(answer));
}

}  // namespace

std::span<const Binding> agent_detect_commands() {
  static const Binding bindings[] = {
      {"agents_detect", agents_detect},
  };
  return bindings;
}

}  // namespace zuvo::commands
