// The one opener of workspace entries: no link is followed on the way, by openat2 and by the
// per-name walk alike, and what was opened is checked on its descriptor.
#include "filesystem/open_beneath.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/open_beneath.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// base/ file.txt, dir/inner.txt, fifo, file-link -> file.txt, dir-link -> dir, out-link -> outside;
// outside/ secret.txt
struct BeneathTree {
  // First for the same reason as in any such fixture: base and outside are initialised from it.
  testing::TempDir dir;
  fs::path base = dir / "base";
  fs::path outside = dir / "outside";
  BeneathTree() {
    fs::create_directories(base / "dir");
    fs::create_directories(outside);
    write_file(base / "file.txt", "file");
    write_file(base / "dir/inner.txt", "inner");
    write_file(outside / "secret.txt", "secret");
    ::mkfifo((base / "fifo").c_str(), 0600);
    fs::create_symlink(base / "file.txt", base / "file-link");
    fs::create_directory_symlink(base / "dir", base / "dir-link");
    fs::create_directory_symlink(outside, base / "out-link");
  }
};

// Runs one table through both openers and expects identical error numbers, so callers can't tell
// which of them did the work.
TEST(OpenBeneath, NoLinkIsFollowedByEitherWay) {
  BeneathTree tree;
  // O_PATH gives a descriptor that can't be read from but can serve as the starting folder for
  // relative opens.
  platform::UniqueFd base(::open(tree.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(base);
  struct Case {
    std::string relative;
    int flags;
    int error;  // 0: opens
  };
  // An empty path opens the base itself. The fifo needs O_NONBLOCK, or a read-only open would wait
  // for a writer. A link is refused with O_PATH too, although Linux could then open the link
  // itself. In "dir/../../outside", the first ".." returns to base and the second leaves it, which
  // gives EXDEV.
  const Case cases[] = {
      {"file.txt", O_RDONLY, 0},
      {"dir/inner.txt", O_RDONLY, 0},
      {"dir", O_RDONLY | O_DIRECTORY, 0},
      {"", O_PATH | O_DIRECTORY, 0},
      {"fifo", O_RDONLY | O_NONBLOCK, 0},
      {"file-link", O_RDONLY, ELOOP},
      {"file-link", O_PATH, ELOOP},
      {"dir-link", O_RDONLY | O_DIRECTORY, ELOOP},
      {"dir-link/inner.txt", O_RDONLY, ELOOP},
      {"out-link/secret.txt", O_RDONLY, ELOOP},
      {"dir/../../outside/secret.txt", O_RDONLY, EXDEV},
      {"file.txt/x", O_RDONLY, ENOTDIR},
      {"missing", O_RDONLY, ENOENT},
  };
  using Opener = std::expected<platform::UniqueFd, int> (*)(int, const std::string&, int);
  const std::pair<const char*, Opener> openers[] = {{"openat2", platform::open_beneath},
                                                     {"walk", platform::open_beneath_by_walk}};
  for (const auto& [name, open] : openers) {
    for (const auto& c : cases) {
      auto opened = open(base.get(), c.relative, c.flags);
      EXPECT_EQ(opened ? 0 : opened.error(), c.error) << name << " " << c.relative;
      if (opened) {
        // The flags in the table don't include O_CLOEXEC, so the openers must add it; otherwise
        // the descriptor would be inherited by programs this process starts.
        EXPECT_GE(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC, 1) << name << " " << c.relative;
      }
    }
  }
}

// Checks the layer that takes a purpose instead of flags and turns failures into messages.
TEST(OpenBeneath, ChecksWhatWasOpened) {
  BeneathTree tree;
  const std::string b = tree.base.string();
  struct Case {
    std::string path;
    OpenFor purpose;
    std::string message;  // empty: opens
  };
  // The purpose decides what is acceptable: dir opens for Listing and Metadata but not for
  // Reading, and the fifo only for Metadata. A link inside base is refused here as well, as this
  // function does not resolve links first.
  const Case cases[] = {
      {b + "/file.txt", OpenFor::Reading, ""},
      {b + "/dir", OpenFor::Listing, ""},
      {b + "/dir", OpenFor::Metadata, ""},
      {b + "/fifo", OpenFor::Metadata, ""},
      {b, OpenFor::Listing, ""},
      {b + "/dir", OpenFor::Reading, "invalid input: is a folder: " + b + "/dir"},
      {b + "/fifo", OpenFor::Reading, "invalid input: not a regular file: " + b + "/fifo"},
      {b + "/file.txt", OpenFor::Listing, "i/o error: " + b + "/file.txt: Not a directory"},
      {b + "/file-link", OpenFor::Reading, "i/o error: " + b + "/file-link: Too many levels of symbolic links"},
      {b + "/missing", OpenFor::Metadata, "not found: " + b + "/missing"},
      {tree.outside.string() + "/secret.txt", OpenFor::Reading,
       "path is outside the open workspace: " + tree.outside.string() + "/secret.txt"},
  };
  for (const auto& c : cases) {
    auto opened = open_beneath(tree.base, c.path, c.purpose);
    EXPECT_EQ(opened ? "" : opened.error().message(), c.message) << c.path;
    if (opened) {
      struct stat by_path {};
      ASSERT_EQ(::stat(c.path.c_str(), &by_path), 0);
      // Equal inode numbers show that the details returned with the descriptor belong to the entry
      // the path names.
      EXPECT_EQ(opened->info.st_ino, by_path.st_ino) << c.path;
    }
  }
}

// Here links in the path are resolved first and the result is checked against the roots, so links
// that stay inside work and those leading out are refused.
TEST(OpenBeneath, APageNamedPathFollowsLinksOnlyWithinTheWorkspace) {
  BeneathTree tree;
  const std::vector<fs::path> roots{tree.base};
  const std::string b = tree.base.string();
  auto in_link = open_in_workspace(roots, b + "/file-link", OpenFor::Reading);
  ASSERT_TRUE(in_link);
  // The path returned is the resolved one, without the link, so it names the file that was really
  // opened.
  EXPECT_EQ(in_link->path, tree.base / "file.txt");
  auto through_folder_link = open_in_workspace(roots, b + "/dir-link/inner.txt", OpenFor::Reading);
  ASSERT_TRUE(through_folder_link);
  EXPECT_EQ(through_folder_link->path, tree.base / "dir/inner.txt");
  auto out = open_in_workspace(roots, b + "/out-link/secret.txt", OpenFor::Reading);
  ASSERT_FALSE(out);
  // The message quotes the path as requested and does not reveal where the link leads.
  EXPECT_EQ(out.error().message(), "path is outside the open workspace: " + b + "/out-link/secret.txt");
  // No link is involved this time: the path plainly lies under none of the roots, and even a
  // request for Metadata is refused.
  auto other_root = open_in_roots(roots, tree.outside / "secret.txt", OpenFor::Metadata);
  ASSERT_FALSE(other_root);
  EXPECT_EQ(other_root.error().kind(), ErrorKind::OutsideWorkspace);
}

}  // namespace
}  // namespace zuvo::filesystem
