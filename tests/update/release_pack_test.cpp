// scripts/release-pack's output read the way a copy reads it: latest.json through the manifest
// reader, the archive and its minisign signature through the installer, in a temporary layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "db/audit_log.hpp"
#include "update/install.hpp"
#include "update/manifest.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

namespace fs = std::filesystem;

// The whole path in one go: pack and sign with release-pack, parse its latest.json, hand the
// archive to a slice as a pending update, and let prepare_install put it into the release folder.
// Nothing is downloaded, so the download addresses serve only as text.
TEST(UpdateReleasePack, ThePackedSignedReleaseIsAnnouncedAndInstalls) {
  testing::MinisignKey key;
  testing::TempFolder work;
  const fs::path program = work.path() / "zuvoforge", out = work.path() / "dist";
  testing::write_file(program, "#!/bin/sh\necho 'zuvoforge 3.1.0'\n");
  // write_file leaves the execute bit off; it is set here so that the check at the end can tell
  // whether packing and installing keep it.
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  ASSERT_EQ(testing::run_tool({ZUVO_SOURCE_DIR + "/scripts/release-pack", "--program", program.string(), "--version",
                               "3.1.0", "--public-key", (key.folder() / "key.pub").string(), "--secret-key",
                               (key.folder() / "key.sec").string(), "--download-base",
                               "https://downloads.example.org/zuvoforge", "--notes", "Faster start", "--out",
                               out.string()}),
            0);

  const std::string name = "zuvoforge-3.1.0-linux-x86_64.zip";
  auto release = parse_manifest(testing::read_file(out / "latest.json"));
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->version, "3.1.0");
  EXPECT_EQ(release->notes, "Faster start");
  EXPECT_EQ(release->url, "https://downloads.example.org/zuvoforge/" + name);

  fs::create_directories(work.path() / "root/releases/3.0.0/bin");
  // The link target is relative, so it resolves from the root: current leads to
  // root/releases/3.0.0, the running version.
  fs::create_directory_symlink("releases/3.0.0", work.path() / "root/current");
  const ReleaseLayout layout{.root = work.path() / "root", .version = "3.0.0"};
  UpdateSlice slice;
  // The key is that of the pair that signed the archive; nullptr leaves the slice without a
  // broadcast callback.
  slice.configure(UpdaterConfig{.endpoint = "https://downloads.example.org/latest.json",
                                .public_key = key.key_line(),
                                .running_version = "3.0.0",
                                .layout = layout},
                  nullptr);
  // The signature from latest.json travels in `release` beside the archive's bytes, since
  // prepare_install takes both from the slice.
  slice.put_pending(PendingUpdate{.release = *release, .bytes = testing::read_file(out / name)});
  auto database = testing::migrated_database();
  auto prepared = prepare_install(slice, *database);
  ASSERT_TRUE(prepared) << prepared.error().message();
  EXPECT_EQ(prepared->version, "3.1.0");
  const fs::path installed = layout.release_dir("3.1.0") / "bin/zuvoforge";
  EXPECT_EQ(testing::read_file(installed), testing::read_file(program));
  EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
}

// A built program goes into the archive without its debug information, and still answers.
TEST(UpdateReleasePack, AProgramIsPackedWithoutItsDebugInformation) {
  testing::MinisignKey key;
  testing::TempFolder work;
  const fs::path source = work.path() / "main.c", program = work.path() / "zuvoforge", out = work.path() / "dist";
  testing::write_file(source, "#include <stdio.h>\nint main(void) { puts(\"zuvoforge 3.1.0\"); return 0; }\n");
  // -g puts debug sections into the program, which gives the packing something to strip.
  ASSERT_EQ(testing::run_tool({"cc", "-g", "-o", program.string(), source.string()}), 0);
  ASSERT_EQ(testing::run_tool({ZUVO_SOURCE_DIR + "/scripts/release-pack", "--program", program.string(), "--version",
                               "3.1.0", "--public-key", (key.folder() / "key.pub").string(), "--secret-key",
                               (key.folder() / "key.sec").string(), "--download-base",
                               "https://downloads.example.org/zuvoforge", "--out", out.string()}),
            0);
  const fs::path unpacked = work.path() / "unpacked";
  ASSERT_EQ(testing::run_tool({"unzip", "-q", (out / "zuvoforge-3.1.0-linux-x86_64.zip").string(), "-d",
                               unpacked.string()}),
            0);
  // Section names are stored as plain text in the file, so a byte search finds them without an ELF
  // reader.
  auto has_debug_info = [](const fs::path& file) {
    return testing::read_file(file).find(".debug_info") != std::string::npos;
  };
  // Shows that the search does find the section in the input; without this the next check could
  // pass for nothing.
  ASSERT_TRUE(has_debug_info(program));
  EXPECT_FALSE(has_debug_info(unpacked / "bin/zuvoforge"));
  EXPECT_LT(fs::file_size(unpacked / "bin/zuvoforge"), fs::file_size(program));
  // run_tool gives the exit status, or -1 if the program cannot start, so 0 shows that the
  // stripped file still runs and kept its execute bit.
  EXPECT_EQ(testing::run_tool({(unpacked / "bin/zuvoforge").string()}), 0);
}

}  // namespace
}  // namespace zuvo::update
