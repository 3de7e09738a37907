/*
 * Writes bridge.json into a temporary folder and checks its content, its mode, the replacing of an
 * older file, its removal and the failure for a missing folder.
 */
#include "bridge/bridge_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace zuvo::bridge {
namespace {

TEST(BridgeFile, WrittenPrivateAndRemoved) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/zuvo-bridge-file-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::filesystem::path dir = pattern;
  // An older file (a previous run) is replaced, not appended to.
  std::ofstream(dir / "bridge.json") << "stale";

  ASSERT_TRUE(write_bridge_file(dir, "http://127.0.0.1:4242", "k3y"));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "bridge.json").c_str(), &info), 0);
  // The file holds the key, so only its owner may read or write it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(dir / "bridge.json");
  auto content = nlohmann::json::parse(in);
  EXPECT_EQ(content, nlohmann::json({{"url", "http://127.0.0.1:4242"}, {"key", "k3y"}, {"pid", ::getpid()}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left

  remove_bridge_file(dir);
  EXPECT_FALSE(std::filesystem::exists(dir / "bridge.json"));
  EXPECT_FALSE(write_bridge_file(dir / "missing", "u", "k"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zuvo::bridge
