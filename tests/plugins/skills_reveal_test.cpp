#include <gtest/gtest.h>

#include <gio/gio.h>

#include "fixtures/file_manager/fake_file_manager.hpp"
#include "plugins/plugin_fixture.hpp"

namespace zuvo::plugins {
namespace {

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

// The user's skills folder is created when missing and shown through FileManager1, named by its
// own URI (so the file manager opens its parent with the folder selected).
TEST(SkillsReveal, AsksTheFileManagerToShowTheSkillsFolder) {
  testing::FakeFileManager file_manager;
  if (!file_manager.failure().empty()) GTEST_SKIP() << "no fake file manager on the session bus: " << file_manager.failure();
  testing::PluginApp t;
  ASSERT_FALSE(std::filesystem::exists(t.folders.skills_dir));

  auto reply = t.run("skills_reveal");
  ASSERT_TRUE(reply.ok) << testing::message(reply);
  EXPECT_TRUE(std::filesystem::is_directory(t.folders.skills_dir));
  const std::vector<std::vector<std::string>> expected = {{file_uri(t.folders.skills_dir)}};
  EXPECT_EQ(file_manager.calls(), expected);
  EXPECT_TRUE(t.hub->take("plugins-changed").empty()) << "showing a folder changes nothing";
}

}  // namespace
}  // namespace zuvo::plugins
