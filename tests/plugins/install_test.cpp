/*
 * Runs plugin listing, path look-up, install, uninstall and start-up clean-up on real folders
 * below a temporary one. Each test starts from a Folders value with a valid plugin to install, a
 * target folder, and an outside folder whose file must not be reached through links. Failed
 * installs are judged by their message and by the names left in the target, so a forgotten working
 * folder counts as a failure. InstallSeams lets a test act at two moments: before a file is opened
 * for copying, and in place of a rename.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugins/install.hpp"
#include "plugins/plugin_fixture.hpp"

namespace zuvo::plugins {
namespace {

namespace fs = std::filesystem;
using testing::manifest_json;
using testing::snapshot;
using testing::put_file;
using testing::write_manifest;

// The order of the members matters: dir is initialised first and the three paths are built from
// it. The plugins folder is only named here, so an install into a fresh Folders also has to create
// it.
struct Folders {
  testing::TempDir dir;
  fs::path plugins = dir / "data/plugins";
  fs::path source = dir / "source";
  fs::path outside = dir / "outside";

  Folders() {
    write_manifest(source, manifest_json());
    fs::create_directories(outside);
    put_file(outside / "id_ed25519", "secret key");
  }

  // Dot names are listed too, which is how a leftover .staging- or .old- folder shows up. A folder
  // that does not exist gives an empty list instead of an exception, and sorting is needed because
  // directory order is unspecified.
  std::vector<std::string> plugin_entries() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(plugins, ignored)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Turns success into the text "ok", so that one string comparison covers both outcomes and a
// failed check prints the actual message.
std::string message_of(const Result<PluginRecord>& result) { return result ? "ok" : result.error().message(); }

// ftruncate sets the length without writing data, so a file of many megabytes takes next to no
// time or disk. A failed ASSERT leaves only this function; the calling test goes on.
void sparse_file(const fs::path& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(PluginListing, OrderSkipsAndErrors) {
  Folders f;
  // Ids must be lowercase, so the folder Zed gets the id "zed". The error is then about the two
  // names differing, not about a bad id.
  for (std::string name : {"b", "a.z", "a", "Zed"}) write_manifest(f.plugins / name, manifest_json(name == "Zed" ? "zed" : name));
  write_manifest(f.plugins / "hello", manifest_json("acme.hello"));
  // A folder without a manifest is still listed, with an error, while the staging folder and the
  // plain file below are left out.
  fs::create_directories(f.plugins / "nothing");
  fs::create_directories(f.plugins / ".staging-1234");
  put_file(f.plugins / "notes.txt", "x");
  write_manifest(f.outside / "linked", manifest_json("linked"));
  fs::create_directory_symlink(f.outside / "linked", f.plugins / "linked");

  auto records = load_plugins(f.plugins);
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  // Names sort by byte value: capitals come before small letters, so Zed leads, and "a" comes
  // before "a.z". The indexes used below rest on this order: 0 is Zed, 4 hello, 5 linked, 6
  // nothing.
  EXPECT_EQ(ids, (std::vector<std::string>{"Zed", "a", "a.z", "b", "hello", "linked", "nothing"}));
  EXPECT_EQ(records[0].error, "the folder is named Zed but the manifest's id is zed");
  EXPECT_EQ(records[4].error, "the folder is named hello but the manifest's id is acme.hello");
  EXPECT_TRUE(records[5].manifest.has_value());
  // A linked plugin is reported under its place in the plugins folder, not under the link's
  // target.
  EXPECT_EQ(records[5].path, (f.plugins / "linked").string());
  EXPECT_TRUE(records[6].error->starts_with("not found: ")) << *records[6].error;
  nlohmann::ordered_json json = records[1];
  EXPECT_EQ(json["error"], nullptr);
  // An ordered_json keeps its keys in the order they were added, so the position of the id can be
  // tested at all.
  EXPECT_EQ(json.begin().key(), "id");

  // A missing plugins folder means no plugins, not a failure.
  EXPECT_TRUE(load_plugins(f.dir / "no-such-folder").empty());
}

TEST(PluginPaths, FolderAndFileRules) {
  Folders f;
  write_manifest(f.plugins / "acme.hello", manifest_json());
  put_file(f.plugins / "acme.hello/logo.png", "png");
  fs::create_directories(f.plugins / "acme.hello/media");
  // This name begins with the whole text of "acme.hello". A test for "inside the plugin" that
  // compared plain string prefixes would accept a file in here, so the comparison has to respect
  // path boundaries.
  fs::create_directories(f.plugins / "acme.hello-two");
  put_file(f.plugins / "acme.hello-two/x.png", "png");
  fs::create_symlink(f.outside / "id_ed25519", f.plugins / "acme.hello/key.png");
  fs::create_directory_symlink(f.plugins / "acme.hello-two", f.plugins / "acme.hello/sibling");

  // A malformed id (a capital, a leading digit, a trailing dot) is invalid input, while a
  // well-formed id with no folder is not found.
  auto folder_message = [&](std::string id) {
    auto folder = plugin_folder(f.plugins, id);
    return folder ? "ok" : folder.error().message();
  };
  EXPECT_EQ(folder_message("acme.hello"), "ok");
  EXPECT_EQ(folder_message("Acme"), "invalid input: \"Acme\" is not a plugin id");
  EXPECT_EQ(folder_message("2tools"), "invalid input: \"2tools\" is not a plugin id");
  EXPECT_EQ(folder_message("acme."), "invalid input: \"acme.\" is not a plugin id");
  EXPECT_EQ(folder_message("acme.gone"), "not found: plugin acme.gone");

  // Links that lead out of the plugin get the same "not found" as a missing file would, and so
  // does a folder. Only a path that climbs out by its own text, with "..", is called invalid
  // input.
  auto file_message = [&](std::string relative) {
    auto file = plugin_file(f.plugins, "acme.hello", relative);
    return file ? "ok" : file.error().message();
  };
  EXPECT_EQ(file_message("logo.png"), "ok");
  EXPECT_EQ(file_message("key.png"), "not found: key.png in plugin acme.hello");
  EXPECT_EQ(file_message("sibling/x.png"), "not found: sibling/x.png in plugin acme.hello");
  EXPECT_EQ(file_message("media"), "not found: media in plugin acme.hello");
  EXPECT_EQ(file_message("../acme.hello-two/x.png"), "invalid input: \"../acme.hello-two/x.png\" is not a path inside the plugin");
}

TEST(PluginInstall, InstallReplaceAndUninstall) {
  Folders f;
  // Folders that hold no file are not carried over, as the check on "empty" below shows; hidden
  // files such as .git/HEAD are.
  fs::create_directories(f.source / "empty/deeper");
  put_file(f.source / ".git/HEAD", "ref");
  auto installed = install_plugin_folder(f.source.string(), f.plugins);
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(installed->id, "acme.hello");
  // The record holds the resolved path, so the expected one has to be resolved as well in case the
  // temporary folder is reached through a link.
  EXPECT_EQ(installed->path, (fs::canonical(f.plugins) / "acme.hello").string());
  EXPECT_TRUE(fs::exists(f.plugins / "acme.hello/.git/HEAD"));
  EXPECT_FALSE(fs::exists(f.plugins / "acme.hello/empty"));

  // A new version replaces the old and leaves no working folder.
  write_manifest(f.source, manifest_json("acme.hello", {{"version", "2.0.0"}}));
  // Taken out of the source so that the upgrade has to drop it. Copying the new version over the
  // old one would leave this file behind.
  fs::remove(f.source / ".git/HEAD");
  auto upgraded = install_plugin_folder(f.source.string(), f.plugins);
  ASSERT_TRUE(upgraded) << upgraded.error().message();
  EXPECT_EQ(upgraded->manifest->version, "2.0.0");
  EXPECT_FALSE(fs::exists(f.plugins / "acme.hello/.git/HEAD"));
  EXPECT_EQ(f.plugin_entries(), std::vector<std::string>{"acme.hello"});

  // The installed folder is named by the manifest, whatever the source is called.
  write_manifest(f.dir / "my-plugin", manifest_json("acme.other"));
  ASSERT_TRUE(install_plugin_folder((f.dir / "my-plugin").string(), f.plugins));
  EXPECT_TRUE(fs::exists(f.plugins / "acme.other/zuvoforge-plugin.json"));

  ASSERT_TRUE(uninstall_plugin("acme.other", f.plugins));
  auto again = uninstall_plugin("acme.other", f.plugins);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "not found: plugin acme.other");
  // The id is not lowered to fit: acme.hello is installed at this point, and the capital is still
  // refused.
  auto upper = uninstall_plugin("Acme.hello", f.plugins);
  ASSERT_FALSE(upper);
  EXPECT_EQ(upper.error().message(), "invalid input: \"Acme.hello\" is not a plugin id");

  // A linked plugin goes as a link; its target stays.
  write_manifest(f.outside / "linked", manifest_json("linked"));
  fs::create_directory_symlink(f.outside / "linked", f.plugins / "linked");
  ASSERT_TRUE(uninstall_plugin("linked", f.plugins));
  // symlink_status looks at the link itself. Following it would make a link whose target is gone
  // seem removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.plugins / "linked")));
  EXPECT_TRUE(fs::exists(f.outside / "linked/zuvoforge-plugin.json"));
}

TEST(PluginInstall, HostileSourcesChangeNothing) {
  Folders f;
  // Has the id that make gives its folders, so a source that got through would replace this 0.1
  // and show in the comparison at the end.
  write_manifest(f.plugins / "acme.hello", manifest_json("acme.hello", {{"version", "0.1"}}));
  const auto before = snapshot(f.dir.path());

  auto make = [&](const std::string& name) {
    auto folder = f.dir / name;
    write_manifest(folder, manifest_json());
    return folder;
  };
  auto deep_link = make("deep-link");
  fs::create_directories(deep_link / "assets");
  // The link sits one level down, so a check of the top folder alone would not meet it.
  fs::create_directory_symlink(f.outside, deep_link / "assets/shared");
  auto file_link = make("file-link");
  fs::create_symlink(f.outside / "id_ed25519", file_link / "key");
  auto fifo = make("fifo");
  // Opening a fifo to read waits for a writer, so a copy that opened it before looking at its kind
  // could hang.
  ASSERT_EQ(::mkfifo((fifo / "pipe").c_str(), 0600), 0);
  auto many = make("many");
  // With the manifest this makes 5001 files, one more than allowed.
  for (int i = 0; i < 5000; ++i) put_file(many / ("f" + std::to_string(i)), "1");
  auto large = make("large");
  const auto manifest_size = static_cast<off_t>(fs::file_size(large / "zuvoforge-plugin.json"));
  // Together with the manifest the folder comes to kCopyMaxBytes + 1, so the manifest's own bytes
  // have to be counted for this to fail.
  sparse_file(large / "big.bin", static_cast<off_t>(kCopyMaxBytes) - manifest_size + 1);
  auto invalid = make("invalid");
  write_manifest(invalid, manifest_json("Bad"));
  put_file(f.dir / "a-file", "x");

  struct Case {
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {deep_link.string(), "invalid input: assets/shared is a link; plugins are copied without links"},
      {file_link.string(), "invalid input: key is a link; plugins are copied without links"},
      {fifo.string(), "invalid input: pipe is not a regular file; plugins hold only files and folders"},
      {many.string(), "invalid input: a plugin has at most 5000 files and 50 MB"},
      {large.string(), "invalid input: a plugin has at most 5000 files and 50 MB"},
      {invalid.string(), "invalid input: \"Bad\" is not a plugin id (lowercase letters, digits, dots and dashes, like \"acme.hello\")"},
      {(f.dir / "a-file").string(), "invalid input: choose the plugin's folder (the one with zuvoforge-plugin.json)"},
      {(f.dir / "missing").string(), "not found: " + (f.dir / "missing").string()},
      {"", "not found: "},
      {(f.plugins / "acme.hello").string(), "invalid input: this folder is already in ZUVOFORGE's plugins"},
      // The manifest is read before the place is checked.
      {f.plugins.string(), "not found: " + f.plugins.string() + " has no zuvoforge-plugin.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(install_plugin_folder(c.path, f.plugins)), c.expected) << c.path;
    // Looked at after each case, so a working folder left behind is blamed on the source that
    // caused it.
    EXPECT_EQ(f.plugin_entries(), std::vector<std::string>{"acme.hello"}) << c.path;
  }
  // The hostile folders added files of their own; everything that was there stays as it was.
  fs::remove(fifo / "pipe");  // a snapshot would block reading it
  auto after = snapshot(f.dir.path());
  for (const auto& [key, value] : before) EXPECT_EQ(after[key], value) << key;
}

TEST(PluginInstall, LimitsPassExactlyAtTheirValue) {
  Folders f;
  auto many = f.dir / "many";
  write_manifest(many, manifest_json("acme.many"));
  // Starting at 1 gives 4999 files, and the manifest makes exactly 5000. They are spread over
  // seven folders, d0 to d6, which would push the total over the limit if folders were counted.
  for (int i = 1; i < 5000; ++i) put_file(many / ("d" + std::to_string(i % 7)) / ("f" + std::to_string(i)), "1");
  EXPECT_EQ(message_of(install_plugin_folder(many.string(), f.plugins)), "ok");
  auto large = f.dir / "large";
  write_manifest(large, manifest_json("acme.large"));
  const auto manifest_size = static_cast<off_t>(fs::file_size(large / "zuvoforge-plugin.json"));
  // Manifest and file add up to exactly kCopyMaxBytes, one byte less than the folder refused in
  // the test above.
  sparse_file(large / "big.bin", static_cast<off_t>(kCopyMaxBytes) - manifest_size);
  EXPECT_EQ(message_of(install_plugin_folder(large.string(), f.plugins)), "ok");
  EXPECT_EQ(fs::file_size(f.plugins / "acme.large/big.bin"), kCopyMaxBytes - static_cast<std::uintmax_t>(manifest_size));
}

TEST(PluginInstall, FileSwappedForALinkAfterTheCheckIsNeverCopied) {
  Folders f;
  put_file(f.source / "icon.png", "picture");
  put_file(f.source / "sub/data.txt", "data");
  for (std::string victim : {"icon.png", "sub/data.txt"}) {
    InstallSeams seams;
    // The source is still regular when the install begins and changes only just before the file is
    // opened. An earlier look at the folder is therefore not enough; the link has to be noticed
    // when the file is opened.
    seams.before_copy_open = [&](std::string_view relative) {
      // The hook is called with the path of the file about to be copied, so the other files must
      // pass through untouched.
      if (relative != victim) return;
      fs::remove(f.source / victim);
      fs::create_symlink(f.outside / "id_ed25519", f.source / victim);
    };
    EXPECT_EQ(message_of(install_plugin_folder(f.source.string(), f.plugins, seams)),
              "invalid input: " + victim + " is a link; plugins are copied without links");
    EXPECT_TRUE(f.plugin_entries().empty());
    // Without a regular file back in place, the next round would fail on this link instead of on
    // its own victim.
    fs::remove(f.source / victim);
    put_file(f.source / victim, "restored");
  }
  // A folder on the way swapped for a link fails the same way.
  InstallSeams seams;
  seams.before_copy_open = [&](std::string_view relative) {
    if (relative != "sub/data.txt") return;
    // The real folder is moved aside and a link takes its name. The outside folder then gets a
    // data.txt of its own, so the full path still leads to an ordinary file. A copy that refused
    // links only in the last part of a path would take that one. The error names the file,
    // although its parent is the link.
    fs::rename(f.source / "sub", f.dir / "sub-moved");
    fs::create_directory_symlink(f.outside, f.source / "sub");
    put_file(f.outside / "data.txt", "outside");
  };
  EXPECT_EQ(message_of(install_plugin_folder(f.source.string(), f.plugins, seams)),
            "invalid input: sub/data.txt is a link; plugins are copied without links");
  EXPECT_TRUE(f.plugin_entries().empty());
}

TEST(PluginInstall, FailedFinalRenameRestoresTheOldVersion) {
  Folders f;
  write_manifest(f.plugins / "acme.hello", manifest_json("acme.hello", {{"version", "1.0.0"}}));
  write_manifest(f.source, manifest_json("acme.hello", {{"version", "2.0.0"}}));
  InstallSeams seams;
  // An upgrade first moves the old version aside and then moves the staging folder into place.
  // Only the second move starts from a .staging- name, so only that one fails; the others really
  // happen, including the one that brings the old version back.
  seams.rename = [](const fs::path& from, const fs::path& to) -> std::expected<void, int> {
    if (from.filename().string().starts_with(".staging-")) return std::unexpected(EACCES);
    // The form with an error code does not throw, so a failed rename is handed back as a number,
    // as the seam's return type asks.
    std::error_code error;
    fs::rename(from, to, error);
    if (error) return std::unexpected(error.value());
    return {};
  };
  auto result = install_plugin_folder(f.source.string(), f.plugins, seams);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  // A single entry means that neither the staged copy nor the folder set aside is left over.
  EXPECT_EQ(f.plugin_entries(), std::vector<std::string>{"acme.hello"});
  auto kept = read_manifest(f.plugins / "acme.hello");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->version, "1.0.0");
}

TEST(PluginInstall, StartupPutsBackWhatACrashLeft) {
  Folders f;
  // A crash between the renames: the plugin only in .old-*, and a staging copy of the new one.
  write_manifest(f.plugins / ".old-1", manifest_json("acme.hello", {{"version", "1.0.0"}}));
  // This copy is newer but was never put in place, so it is deleted and 1.0.0 comes back.
  write_manifest(f.plugins / ".staging-2", manifest_json("acme.hello", {{"version", "2.0.0"}}));
  // A finished install that could not delete its old folder.
  write_manifest(f.plugins / "acme.done", manifest_json("acme.done", {{"version", "2.0.0"}}));
  // The plugin of this id is in place, so the old folder is deleted; restoring it would undo the
  // finished upgrade to 2.0.0.
  write_manifest(f.plugins / ".old-3", manifest_json("acme.done", {{"version", "1.0.0"}}));
  // Without a manifest there is no id to restore the folder under, so it goes as well.
  put_file(f.plugins / ".old-4/stray", "x");
  // A dot name with neither prefix must survive: the clean-up may touch only .old- and .staging-
  // folders.
  fs::create_directories(f.plugins / ".keep");

  // The number in a leftover's name says nothing about the plugin. That .old-1 returns as
  // acme.hello can only come from the id in its manifest.
  clean_plugin_leftovers(f.plugins);
  EXPECT_EQ(f.plugin_entries(), (std::vector<std::string>{".keep", "acme.done", "acme.hello"}));
  EXPECT_EQ(read_manifest(f.plugins / "acme.hello")->version, "1.0.0");
  EXPECT_EQ(read_manifest(f.plugins / "acme.done")->version, "2.0.0");
}

}  // namespace
}  // namespace zuvo::plugins
