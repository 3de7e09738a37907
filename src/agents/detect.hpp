// Detecting the catalogue's agents on this machine: one probe per agent, all at once, each finding
// the program, reading its version and sign-in and checking its help texts.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "agents/catalogue.hpp"
#include "agents/detect_info.hpp"
#include "agents/probe_runner.hpp"

namespace zuvo::agents {

// Never fails: every problem shows in a field of the record.
AgentInfo agent_probe(const AgentCatalogueEntry& entry, const std::vector<std::filesystem::path>& search_dirs,
                      const std::optional<std::filesystem::path>& home, const ProbeLimits& limits = {});

// All seven probes on threads of their own; records in catalogue order. A probe that fails leaves
// its agent out. Throws std::system_error when a probe thread cannot be started.
std::vector<AgentInfo> agents_detect_blocking(const ProbeLimits& limits = {});

// The last detection from `cache` unless there is none or `refresh`; otherwise a fresh detection,
// which then becomes the cache's. The cache is not locked while the probes run.
std::vector<AgentInfo> agents_detect_cached(AgentsCache& cache, bool refresh);

}  // namespace zuvo::agents
