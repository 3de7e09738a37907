// A private program search for agent tests: PATH starts at `bin`, HOME is `home`, and no npm prefix
// from the machine leaks into the search folders.
#pragma once

#include <filesystem>

#include "support/scoped_env.hpp"

namespace zuvo::agents::testing {

struct AgentSearchEnv {
  explicit AgentSearchEnv(const std::filesystem::path& root) : bin(root / "bin"), home(root / "home") {}

  std::filesystem::path bin;
  std::filesystem::path home;
  zuvo::testing::ScopedEnvVar path{"PATH", (bin.string() + ":/usr/bin:/bin").c_str()};
  zuvo::testing::ScopedEnvVar home_var{"HOME", home.c_str()};
  zuvo::testing::ScopedEnvVar npm_prefix{"npm_config_prefix", nullptr};
  zuvo::testing::ScopedEnvVar npm_prefix_upper{"NPM_CONFIG_PREFIX", nullptr};
};

}  // namespace zuvo::agents::testing
