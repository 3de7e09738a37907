/*
 * Runs one probe thread per catalogue entry, waits for them all and gathers the records that were
 * filled. Each thread writes only its own slot, and the slots are read after the joins, so the
 * results need no lock. The cached variant locks only to read or store the list, so callers
 * arriving together may each run a detection, and the last to finish sets the cache.
 */
#include "agents/detect.hpp"

#include <exception>
#include <mutex>
#include <thread>

#include "agents/flag_check.hpp"
#include "agents/program_search.hpp"
#include "agents/version_check.hpp"
#include "platform/named_thread.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

AgentInfo agent_probe(const AgentCatalogueEntry& entry, const std::vector<std::filesystem::path>& search_dirs,
                      const std::optional<std::filesystem::path>& home, const ProbeLimits& limits) {
  ProbeFindings found;
  auto program = find_agent_program(entry, search_dirs);
  if (program) {
    found.path = workspace::path_text(*program);
    std::vector<std::string> args(entry.version_args.begin(), entry.version_args.end());
    auto run = run_with_timeout(*program, args, limits);
    if (run) {
      auto reading = version_from_output(*run);
      found.version = std::move(reading.version);
      found.version_error = std::move(reading.error);
    } else {
      found.version_error = run.error();
    }
  }
  // Sign-in is looked up even when no program was found, whereas the flag check needs both the
  // program and the version read above.
  auto sign_in = sign_in_check(entry, home);
  found.auth = sign_in.auth;
  found.auth_detail = std::move(sign_in.detail);
  if (program) found.flag_check = agent_flag_check(entry, *program, found.version, limits);
  return agent_info_assemble(entry, std::move(found));
}

std::vector<AgentInfo> agents_detect_blocking(const ProbeLimits& limits) {
  const auto dirs = agent_search_dirs();
  const auto home = home_folder();
  const auto catalogue = agent_catalogue();

  struct Probe {
    std::optional<AgentInfo> info;
    std::thread thread;
  };
  // Sized before any thread starts and never resized, because the threads hold references into it.
  std::vector<Probe> probes(catalogue.size());
  auto join_started = [&] {
    for (auto& probe : probes) {
      if (probe.thread.joinable()) probe.thread.join();
    }
  };
  try {
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      probes[i].thread = std::thread([&entry = catalogue[i], &slot = probes[i].info, dirs, home, limits] {
        platform::name_this_thread("zuvo-probe-" + std::string(entry.id));
        try {
          slot = agent_probe(entry, dirs, home, limits);
        } catch (const std::exception&) {
          // This agent is left out; the others keep their order.
        }
      });
    }
  } catch (...) {
    // Threads already running must be joined before the exception leaves: destroying a joinable
    // std::thread ends the process, and they still use the slots and catalogue.
    join_started();
    throw;
  }
  join_started();

  std::vector<AgentInfo> agents;
  for (auto& probe : probes) {
    if (probe.info) agents.push_back(std::move(*probe.info));
  }
  return agents;
}

std::vector<AgentInfo> agents_detect_cached(AgentsCache& cache, bool refresh) {
  if (!refresh) {
    std::lock_guard lock(cache.lock);
    if (cache.agents) return *cache.agents;
  }
  auto detected = agents_detect_blocking();
  std::lock_guard lock(cache.lock);
  cache.agents = detected;
  return detected;
}

}  // namespace zuvo::agents
