// bridge.json: how a test harness or tool on the same account finds a headless program's bridge.
// Written only in headless mode, mode 0600 (it holds the invoke key), removed on exit.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::bridge {

inline constexpr std::string_view kBridgeFileName = "bridge.json";

// {"url": ..., "key": ..., "pid": ...} written to a temporary file and renamed into place.
Status write_bridge_file(const std::filesystem::path& data_dir, std::string_view url, std::string_view key);
void remove_bridge_file(const std::filesystem::path& data_dir);

}  // namespace zuvo::bridge
