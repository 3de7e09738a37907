#include "git/untrusted.hpp"

#include <algorithm>

namespace zuvo::git {

std::vector<std::string> filter_driver_names(std::string_view config_names) {
  constexpr std::string_view kPrefix = "filter.";
  std::vector<std::string> names;
  while (!config_names.empty()) {
    auto end = config_names.find('\n');
    auto line = config_names.substr(0, end);
    config_names = end == std::string_view::npos ? std::string_view() : config_names.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    // The driver's name may hold dots; the variable is what follows the last one.
    auto dot = line.rfind('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    std::string name(line.substr(0, dot));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> untrusted_options(std::span<const std::string> filter_names) {
  std::vector<std::string> options = {
      "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "commit.gpgSign=false",
      "-c", "log.showSignature=false",
  };
  for (const auto& name : filter_names) {
    for (std::string_view setting : {".clean=", ".smudge=", ".process=", ".required=false"}) {
      options.push_back("-c");
      options.push_back("filter." + name + std::string(setting));
    }
  }
  return options;
}

}  // namespace zuvo::git
