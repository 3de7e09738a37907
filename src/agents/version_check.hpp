// Reading an agent's version line from what its version command printed, and judging its sign-in
// from its files and API-key variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agents/catalogue.hpp"
#include "agents/detect_info.hpp"
#include "agents/probe_runner.hpp"

namespace zuvo::agents {

constexpr std::size_t kVersionLineMax = 120;

struct VersionReading {
  std::optional<std::string> version;
  std::optional<std::string> error;
};

// The first non-blank line of standard output (of standard error when standard output is blank),
// at most 120 bytes cut at a character boundary. A failed run still counts when its line looks like
// a version ("1.4.2").
VersionReading version_from_output(const ProbeOutput& output);

struct SignIn {
  AuthState auth = AuthState::Unknown;
  std::optional<std::string> detail;
};

// An API-key variable with a value, else an existing sign-in file under the home folder.
SignIn sign_in_check(const AgentCatalogueEntry& entry, const std::optional<std::filesystem::path>& home);

}  // namespace zuvo::agents
