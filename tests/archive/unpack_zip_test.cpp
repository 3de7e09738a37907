/*
 * Unpacks archives built on the spot and then inspects the disk as well as the returned summary or
 * error. The fixture puts the archive, a surrounding folder and the staging folder inside it under
 * one temporary folder, so an entry that leaves staging shows up in a listing of the surrounding
 * folder. build_zip writes the entries, and patch_bytes changes the finished archive where a test
 * needs a name or damage that the writer would not produce.
 */
#include "archive/unpack_zip.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "archive/zip_builder.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::archive {
namespace {

namespace fs = std::filesystem;
using testing::build_zip;
using testing::ZipEntry;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every entry below `folder`, relative, links included as links.
std::set<std::string> tree_of(const fs::path& folder) {
  std::set<std::string> names;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    names.insert(fs::relative(it->path(), folder).string());
  }
  return names;
}

class ArchiveUnpack : public ::testing::Test {
 protected:
  fs::path archive_path() const { return temp_ / "package.zip"; }
  // Sits between the temporary folder and staging, so a name that climbs one level lands here,
  // away from the archive and the other test files.
  fs::path outside() const { return temp_ / "outside"; }
  fs::path staging() const { return outside() / "staging"; }

  // Rebuilds the archive on each call and creates only the surrounding folder; making the staging
  // folder is left to unpack_zip.
  Result<UnpackSummary> unpack(const std::vector<ZipEntry>& entries, UnpackOptions options = {.root = "extension"}) {
    build_zip(archive_path(), entries);
    fs::create_directories(outside());
    return unpack_zip(archive_path(), staging(), options);
  }

  testing::TempFolder temp_;
};

TEST_F(ArchiveUnpack, UnpacksTheRootFolderAndNothingBesideIt) {
  auto summary = unpack({
      {"[Content_Types].xml", "<Types/>"},
      {"extension.vsixmanifest", "<m/>"},
      {"extension/", ""},
      {"extension/package.json", R"({"name":"x"})"},
      {"extension/out/main.js", "main"},
      {"extension/media/", ""},
  });
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(tree_of(staging()), (std::set<std::string>{"package.json", "out", "out/main.js", "media"}));
  EXPECT_EQ(read_file(staging() / "out/main.js"), "main");
  // package.json, out/main.js and the media folder. The root's own entry and the folder "out",
  // which has no entry, are not counted. The bytes are 12 for the JSON and 4 for "main".
  EXPECT_EQ(summary->entries, 3u);
  EXPECT_EQ(summary->bytes, 16u);
  EXPECT_EQ(tree_of(outside()).size(), tree_of(staging()).size() + 1);  // the staging folder alone
}

TEST_F(ArchiveUnpack, EmptyRootUnpacksEveryEntryAtItsOwnPath) {
  auto summary = unpack({{"bin/tool", "#!/bin/sh\n", S_IFREG | 0755}, {"README", "r"}}, {.root = ""});
  ASSERT_TRUE(summary) << summary.error().message();
  EXPECT_EQ(tree_of(staging()), (std::set<std::string>{"bin", "bin/tool", "README"}));
}

TEST_F(ArchiveUnpack, HostileNamesLandNowhere) {
  auto summary = unpack({
      {"../x", "climb"},
      {"/abs", "absolute"},
      {"C:x", "drive"},
      {"a\\..\\..\\x", "backslash climb"},
      {"extension/../escaped", "climb out of the root"},
      {"extension\\..\\..\\escaped", "climb out of the root"},
  });
  ASSERT_TRUE(summary) << summary.error().message();
  // Names that point outside are skipped, not treated as errors: the call succeeds, counts nothing
  // and still creates the empty staging folder.
  EXPECT_EQ(summary->entries, 0u);
  EXPECT_EQ(tree_of(outside()), (std::set<std::string>{"staging"}));
  EXPECT_FALSE(fs::exists(temp_ / "x"));
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST_F(ArchiveUnpack, NulInANameNeverEscapes) {
  // libzip reads a NUL inside a stored name as a blank; the entry must stay below the folder.
  build_zip(archive_path(), {{"extension/a#b", "nul"}, {"extension/../#/x", "nul climb"}});
  // Each name is stored twice, in its local header and in the central directory, and the swap
  // reaches both. It keeps the length, so the offsets in the archive still hold.
  testing::patch_bytes(archive_path(), "#", std::string(1, '\0'));
  fs::create_directories(outside());
  auto summary = unpack_zip(archive_path(), staging(), {.root = "extension"});
  ASSERT_TRUE(summary) << summary.error().message();
  for (const auto& name : tree_of(outside())) EXPECT_TRUE(name.starts_with("staging")) << name;
  // The first entry may be kept under a changed name or skipped; the climbing one must never
  // count.
  EXPECT_LE(summary->entries, 1u);
}

TEST_F(ArchiveUnpack, LinksDevicesAndFifosBecomePlainFilesOfTheirBytes) {
  // The file types exist only in the stored modes. Each entry has to become a regular file, so the
  // link turns into a text file that holds its target path.
  auto summary = unpack({
      {"extension/link", "/etc/passwd", S_IFLNK | 0777},
      {"extension/fifo", "", S_IFIFO | 0644},
      {"extension/device", "dev", S_IFCHR | 0644},
      {"extension/setuid", "s", S_IFREG | 04755},
  });
  ASSERT_TRUE(summary) << summary.error().message();
  for (const char* name : {"link", "fifo", "device", "setuid"}) {
    struct stat info {};
    // lstat looks at the entry itself. stat would follow a link to /etc/passwd and report a
    // regular file, hiding the very thing the test looks for.
    ASSERT_EQ(::lstat((staging() / name).c_str(), &info), 0) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u) << name;
  }
  EXPECT_EQ(read_file(staging() / "link"), "/etc/passwd");
  EXPECT_EQ(read_file(staging() / "device"), "dev");
}

TEST_F(ArchiveUnpack, ModeFollowsTheOwnerExecuteBit) {
  struct ModeCase {
    std::string name;
    std::optional<std::uint32_t> stored;
    mode_t expected;
  };
  // Only the owner's execute bit decides between the two results. 0650 lets the group execute but
  // not the owner and so ends as 0644, while 0700 is widened to 0755. An entry without a Unix mode
  // counts as not executable.
  const ModeCase cases[] = {
      {"server", S_IFREG | 0700, 0755},
      {"script", S_IFREG | 0744, 0755},
      {"group-only", S_IFREG | 0650, 0644},
      {"plain", S_IFREG | 0600, 0644},
      {"no-unix-mode", std::nullopt, 0644},
  };
  std::vector<ZipEntry> entries;
  for (const auto& c : cases) entries.push_back({"extension/" + c.name, "x", c.stored});
  ASSERT_TRUE(unpack(entries));
  for (const auto& c : cases) {
    struct stat info {};
    ASSERT_EQ(::stat((staging() / c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << c.name;
  }
}

// The three spellings resolve to one path. Each text is shorter than the one before, so a file
// that was overwritten without being cut would show a leftover tail.
TEST_F(ArchiveUnpack, LaterEntryOfANameReplacesTheEarlier) {
  auto summary = unpack({
      {"extension/dup.txt", "the first, longer text"},
      {"extension\\dup.txt", "second"},
      {"extension/./dup.txt", "last"},
  });
  ASSERT_TRUE(summary);
  EXPECT_EQ(read_file(staging() / "dup.txt"), "last");
}

// Puts links into the staging folder before unpacking, one to a folder and one to a file. Both
// calls must fail, and the link targets are checked too, because an error alone would not prove
// that nothing was written through them.
TEST_F(ArchiveUnpack, LinksAlreadyInTheFolderAreNeverFollowed) {
  fs::create_directories(staging());
  fs::create_directories(temp_ / "target");
  fs::create_directory_symlink(temp_ / "target", staging() / "dir");
  std::ofstream(temp_ / "victim") << "intact";
  fs::create_symlink(temp_ / "victim", staging() / "file");
  build_zip(archive_path(), {{"extension/dir/x", "through a folder link"}});
  auto through_folder = unpack_zip(archive_path(), staging(), {.root = "extension"});
  ASSERT_FALSE(through_folder);
  EXPECT_EQ(through_folder.error().kind(), ErrorKind::Io);
  build_zip(archive_path(), {{"extension/file", "through a file link"}});
  auto through_file = unpack_zip(archive_path(), staging(), {.root = "extension"});
  ASSERT_FALSE(through_file);
  EXPECT_TRUE(fs::is_empty(temp_ / "target"));
  EXPECT_EQ(read_file(temp_ / "victim"), "intact");
}

TEST_F(ArchiveUnpack, DecompressedBytesAreCappedAcrossEntries) {
  const std::string half(600, 'z');
  struct CapCase {
    std::uint64_t cap;
    bool fits;
  };
  // The two entries of 600 bytes add up to 1200: a cap of 1200 just fits, and 1199 fails although
  // each entry alone is far below it. Staging is cleared for each round so that the first round's
  // files do not affect the second.
  for (const auto& c : {CapCase{1200, true}, CapCase{1199, false}}) {
    fs::remove_all(staging());
    auto summary = unpack({{"extension/a", half}, {"extension/b", half}},
                          {.root = "extension", .max_unpacked_bytes = c.cap});
    if (c.fits) {
      ASSERT_TRUE(summary) << summary.error().message();
      EXPECT_EQ(summary->bytes, 1200u);
    } else {
      ASSERT_FALSE(summary);
      EXPECT_EQ(summary.error().kind(), ErrorKind::TooLarge);
      // The size in the error is the count at which unpacking stopped, one byte past the limit.
      EXPECT_EQ(summary.error().size(), 1200u);
      EXPECT_EQ(summary.error().limit(), 1199u);
      EXPECT_EQ(summary.error().detail(), archive_path().string());
    }
  }
}

TEST_F(ArchiveUnpack, DeflateBombStopsOneBytePastTheCap) {
  // 1 MiB against 8 MiB of zeros, so the error must report 1048577 bytes, not the full 8388608.
  const std::uint64_t cap = 1 << 20;
  auto summary = unpack({{"extension/bomb", std::string(8 << 20, '\0')}}, {.root = "extension", .max_unpacked_bytes = cap});
  ASSERT_FALSE(summary);
  EXPECT_EQ(summary.error().kind(), ErrorKind::TooLarge);
  EXPECT_EQ(summary.error().size(), cap + 1);
  EXPECT_LE(fs::file_size(archive_path()), 64u << 10);  // it really is a bomb
  // The partial file stays in staging after the failure, and its length proves that writing really
  // stopped there.
  EXPECT_EQ(fs::file_size(staging() / "bomb"), cap + 1);
}

TEST_F(ArchiveUnpack, UnreadableArchivesAreRefusedInTheCallersWords) {
  fs::create_directories(outside());
  std::ofstream(archive_path()) << "this is no zip";
  // `kind` is the caller's name for the archive and goes into the error text.
  auto not_zip = unpack_zip(archive_path(), staging(), {.root = "extension", .kind = "VSIX package"});
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind(), ErrorKind::InvalidInput);
  EXPECT_TRUE(not_zip.error().detail().starts_with("not a VSIX package: ")) << not_zip.error().detail();

  auto missing = unpack_zip(temp_ / "absent.zip", staging(), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);

  // Storing without compression leaves the run of q readable in the archive, so patch_bytes can
  // find it. The size stays the same and the archive still opens; only the checksum differs, which
  // is why the error is Io and not InvalidInput.
  build_zip(archive_path(), {{.name = "extension/data", .bytes = std::string(4096, 'q'), .stored = true}});
  testing::patch_bytes(archive_path(), std::string(8, 'q'), std::string(8, 'r'));  // CRC no longer holds
  auto damaged = unpack_zip(archive_path(), staging(), {.root = "extension"});
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), ErrorKind::Io) << damaged.error().message();
}

}  // namespace
}  // namespace zuvo::archive
