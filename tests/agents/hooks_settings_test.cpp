// The hooks settings file: its exact content and how it is written.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "agents/hooks_settings.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::agents {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Launches racing with each other, and with a file that keeps vanishing, never let a reader see
// anything but the whole file, and leave no temporary files behind.
TEST(HooksSettings, ConcurrentEnsureNeverExposesAPartialFile) {
  zuvo::testing::TempFolder data;
  const std::uint16_t port = 40001;
  auto path = hooks_settings_dir(data.path()) / hooks_settings_file_name(port);
  auto expected = hooks_settings_content(port);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0}, ensured{0}, failed{0};

  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      while (!stop) {
        auto written = hooks_settings_ensure(data.path(), port);
        if (written == path) ++ensured;
        else ++failed;
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) fs::remove(path);
  });
  threads.emplace_back([&] {
    while (!stop) {
      std::ifstream in(path, std::ios::binary);
      if (!in) continue;
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes != expected) ++torn;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  stop = true;
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(torn, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_GT(ensured, 0);
  ASSERT_EQ(hooks_settings_ensure(data.path(), port), path);
  EXPECT_EQ(read_file(path), expected);
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) entries.push_back(entry.path());
  EXPECT_EQ(entries, std::vector<fs::path>{path});
}

TEST(HooksSettings, ContentPointsEveryEventAtTheReceiver) {
  auto text = hooks_settings_content(8123);
  EXPECT_EQ(text.back(), '}');
  auto json = nlohmann::json::parse(text);
  ASSERT_EQ(json.size(), 1u);
  const auto& hooks = json["hooks"];
  ASSERT_EQ(hooks.size(), kHookEvents.size());
  for (auto event : kHookEvents) {
    const auto& handlers = hooks[std::string(event)];
    ASSERT_EQ(handlers.size(), 1u);
    ASSERT_EQ(handlers[0].size(), 1u);
    ASSERT_EQ(handlers[0]["hooks"].size(), 1u);
    EXPECT_EQ(handlers[0]["hooks"][0],
              nlohmann::json({{"allowedEnvVars", {"ZUVO_HOOK_TOKEN"}},
                              {"headers", {{"Authorization", "Bearer $ZUVO_HOOK_TOKEN"}}},
                              {"timeout", 2},
                              {"type", "http"},
                              {"url", "http://127.0.0.1:8123/hook/" + std::string(event)}}));
  }
  // The exact layout: sorted keys, two spaces, ": ", no escaped "/", no final line break.
  EXPECT_TRUE(text.starts_with("{\n  \"hooks\": {\n    \"Elicitation\": [\n      {\n        \"hooks\": [\n          {\n"
                               "            \"allowedEnvVars\": [\n              \"ZUVO_HOOK_TOKEN\"\n            ],\n"))
      << text.substr(0, 300);
  EXPECT_NE(text.find("\"url\": \"http://127.0.0.1:8123/hook/Elicitation\"\n"), std::string::npos);
}

}  // namespace
}  // namespace zuvo::agents
