// Claude Code conversation files for tests: one conversation id, written into a project folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace zuvo::agents::testing {

inline constexpr const char* kConversationId = "0f8fad5b-d9cb-469f-a165-70867728950e";

inline void write_conversation(const std::filesystem::path& config, const std::string& project,
                               const std::string& lines) {
  auto folder = config / "projects" / project;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / (std::string(kConversationId) + ".jsonl"), std::ios::binary) << lines;
}

}  // namespace zuvo::agents::testing
