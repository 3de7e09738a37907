/*
 * Drives the file commands end to end against temporary folders and compares answers, error texts
 * and the disk afterwards. Tests that use commands build their folders first, open a root through
 * a WorkspaceApp, then send command names with JSON arguments; until a root is open, valid
 * requests are refused. Other tests call the move, copy and address-check functions directly,
 * which reaches refusals that a command's earlier checks would hide and starts no browser. Steps
 * inside a test often depend on files left by earlier steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "filesystem/copy_tree.hpp"
#include "filesystem/open_external.hpp"
#include "filesystem/rename_entry.hpp"
#include "filesystem/text_file.hpp"
#include "workspace/workspace_fixture.hpp"

namespace zuvo::filesystem {
namespace {

namespace fs = std::filesystem;
using testing::message;
using testing::outcome;
using testing::read_file;
using testing::write_file;

// root/ a.txt, bin.dat, latin1.txt, ro.txt (mode 0444), sub/b.txt, link-out -> outside folder,
// file-out -> outside file, dangling -> missing; outside/ secret.txt
struct Tree {
  // Must stay the first member: the paths below are initialised from it, and members are
  // initialised in declaration order.
  testing::TempDir dir;
  fs::path root = dir / "root";
  fs::path outside = dir / "outside";
  // Kept as a string so that tests can append to it when building JSON arguments and expected
  // messages.
  std::string r = root.string();

  Tree() {
    fs::create_directories(root / "sub");
    fs::create_directories(outside);
    write_file(root / "a.txt", "alpha");
    // The length is passed explicitly because the literal begins with a NUL; without it the string
    // would be empty and the file would not look binary.
    write_file(root / "bin.dat", std::string("\0\1\2", 3));
    // E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the text is invalid. It
    // holds no NUL, which keeps this case apart from bin.dat.
    write_file(root / "latin1.txt", "caf\xE9");
    // Written before the mode changes, since 0444 takes away the write permission that filling the
    // file needs.
    write_file(root / "ro.txt", "locked");
    ::chmod((root / "ro.txt").c_str(), 0444);
    write_file(root / "sub/b.txt", "beta");
    write_file(outside / "secret.txt", "secret");
    fs::create_directory_symlink(outside, root / "link-out");
    fs::create_symlink(outside / "secret.txt", root / "file-out");
    // The target is not created, so the name is taken although fs::exists, which follows links,
    // reports nothing there.
    fs::create_symlink(root / "missing", root / "dangling");
  }
};

// Takes one snapshot, sends two tables of bad requests, before and after a workspace is opened,
// and compares the disk once at the end. A difference therefore shows that something wrote, not
// which row did it.
TEST(FsCommands, EveryRefusalLeavesTheDiskAsItWas) {
  Tree tree;
  testing::WorkspaceApp fixture(tree.dir / "data");
  const std::string& r = tree.r;
  const std::string o = tree.outside.string();
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string message;  // the error message, or the beginning of a bridge refusal
  };
  // Most rows are valid requests that fail just for want of a workspace. Two show what is checked
  // earlier: the oversized write is refused for its size although "a//b" is not absolute, and a
  // delete without `permanent` is refused for its arguments. The size message quotes the path as
  // it was sent, not a tidied form.
  const std::vector<Case> no_workspace = {
      {"fs_read_text", {{"path", r + "/a.txt"}}, "no workspace is open"},
      {"fs_stat", {{"path", r + "/a.txt"}}, "no workspace is open"},
      {"fs_list_dir", {{"path", r}}, "no workspace is open"},
      {"fs_write_text", {{"path", r + "/a.txt"}, {"content", "x"}, {"encoding", "utf8"}}, "no workspace is open"},
      {"fs_write_text",
       {{"path", "a//b"}, {"content", std::string(kTextFileLimit + 1, 'x')}, {"encoding", "utf8"}},
       "file is too large to open (52428801 bytes, limit 52428800): a//b"},
      {"fs_create_dir", {{"path", r + "/new"}}, "no workspace is open"},
      {"fs_create_file", {{"path", r + "/new"}}, "no workspace is open"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", "b.txt"}}, "no workspace is open"},
      {"fs_delete", {{"path", r + "/a.txt"}, {"permanent", true}}, "no workspace is open"},
      {"fs_copy_into", {{"path", r + "/a.txt"}, {"destDir", r + "/sub"}}, "no workspace is open"},
      {"fs_move_into", {{"path", r + "/a.txt"}, {"destDir", r + "/sub"}}, "no workspace is open"},
      {"fs_reveal", {{"path", r + "/a.txt"}}, "no workspace is open"},
      {"fs_delete", {{"path", r + "/a.txt"}}, "invalid args `permanent` for command `fs_delete`"},
  };
  // The comparison after the second table uses this value too, so opening the root must leave the
  // snapshot unchanged as well.
  const auto before = testing::snapshot(tree.dir.path());
  for (const auto& c : no_workspace) {
    auto answer = fixture.run(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    // Compares beginnings, so a row may hold just the first part of a long message, and accepts
    // the text from either helper.
    EXPECT_TRUE(message(answer).starts_with(c.message) || outcome(answer).starts_with(c.message))
        << c.command << ": " << answer.value.dump();
  }
  // From here on paths under root pass the workspace rule, so the next table reaches the checks
  // behind it.
  fixture.open({tree.root});

  // One byte above the limit, the smallest size that must be refused: 52428800 + 1 = 52428801.
  const std::string too_big(kTextFileLimit + 1, 'x');
  // Rows are built so that the check they name is the one that answers. An encoding of "UTF8"
  // fails because the match is case-sensitive. A missing parent is reported by its own path:
  // writing no/new.txt names /no. A dangling link counts as a taken name for create and rename.
  // The name of 256 letters is one byte over the limit of 255, and a name of one space counts as
  // empty. Copying root into sub is refused because the destination lies inside the source.
  const std::vector<Case> refusals = {
      // Arguments come first, then the path rule.
      {"fs_write_text", {{"path", r + "/a.txt"}, {"content", "x"}, {"encoding", "UTF8"}},
       "invalid args `encoding` for command `fs_write_text`"},
      {"fs_write_text", {{"path", r + "/a.txt"}, {"content", "x"}, {"encoding", "utf8"}, {"expectedMtimeMs", -1}},
       "invalid args `expectedMtimeMs`"},
      {"fs_read_text", {{"path", 5}}, "invalid args `path` for command `fs_read_text`"},
      {"fs_read_text", {{"path", "a.txt"}}, "invalid input: path must be absolute: a.txt"},
      {"fs_read_text", {{"path", o + "/secret.txt"}}, "path is outside the open workspace: " + o + "/secret.txt"},
      {"fs_read_text", {{"path", r + "/file-out"}}, "path is outside the open workspace: " + r + "/file-out"},
      {"fs_read_text", {{"path", r + "/link-out/secret.txt"}},
       "path is outside the open workspace: " + r + "/link-out/secret.txt"},
      {"fs_read_text", {{"path", r + "/nope.txt"}}, "not found: " + r + "/nope.txt"},
      {"fs_read_text", {{"path", r + "/sub"}}, "invalid input: is a folder: " + r + "/sub"},
      {"fs_read_text", {{"path", r + "/bin.dat"}}, "binary file cannot be opened as text: " + r + "/bin.dat"},
      {"fs_read_text", {{"path", r + "/latin1.txt"}}, "file is not valid UTF-8 text: " + r + "/latin1.txt"},
      {"fs_stat", {{"path", r + "/nope"}}, "not found: " + r + "/nope"},
      {"fs_list_dir", {{"path", r + "/a.txt"}}, "i/o error: " + r + "/a.txt: Not a directory"},
      {"fs_write_text", {{"path", r + "/x"}, {"content", too_big}, {"encoding", "utf8"}},
       "file is too large to open (52428801 bytes, limit 52428800): " + r + "/x"},
      {"fs_write_text", {{"path", r + "/sub"}, {"content", "x"}, {"encoding", "utf8"}},
       "invalid input: is a folder: " + r + "/sub"},
      {"fs_write_text", {{"path", r + "/ro.txt"}, {"content", "x"}, {"encoding", "utf8"}},
       "i/o error: " + r + "/ro.txt: file is read-only"},
      {"fs_write_text", {{"path", r + "/a.txt"}, {"content", "x"}, {"encoding", "utf8"}, {"expectedMtimeMs", 1}},
       "file changed on disk since it was loaded: " + r + "/a.txt"},
      {"fs_write_text", {{"path", r + "/new."}, {"content", "x"}, {"encoding", "utf8"}},
       "invalid input: invalid name 'new.': ends with a space or dot"},
      {"fs_write_text", {{"path", r + "/no/new.txt"}, {"content", "x"}, {"encoding", "utf8"}},
       "not found: " + r + "/no"},
      {"fs_write_text", {{"path", r + "/link-out/new.txt"}, {"content", "x"}, {"encoding", "utf8"}},
       "path is outside the open workspace: " + r + "/link-out/new.txt"},
      {"fs_create_dir", {{"path", r + "/a.txt"}}, "already exists: " + r + "/a.txt"},
      {"fs_create_dir", {{"path", r + "/x/y"}}, "not found: " + r + "/x"},
      {"fs_create_file", {{"path", r + "/a.txt"}}, "already exists: " + r + "/a.txt"},
      {"fs_create_file", {{"path", r + "/dangling"}}, "already exists: " + r + "/dangling"},
      {"fs_create_file", {{"path", r + "/ "}}, "invalid input: invalid name ' ': name is empty"},
      {"fs_create_file", {{"path", "/"}}, "invalid input: path has no file name: /"},
      {"fs_create_file", {{"path", r + "/a|b"}}, "invalid input: invalid name 'a|b': contains '|'"},
      {"fs_create_file", {{"path", r + "/CON.txt"}}, "invalid input: invalid name 'CON.txt': reserved device name on Windows"},
      {"fs_create_file", {{"path", r + "/" + std::string(256, 'n')}},
       "invalid input: invalid name '" + std::string(256, 'n') + "': longer than 255 bytes"},
      {"fs_rename", {{"path", r}, {"newName", "other"}}, "invalid input: cannot rename a root"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", "sub"}}, "already exists: " + r + "/sub"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", "dangling"}}, "already exists: " + r + "/dangling"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", "x/y"}}, "invalid input: invalid name 'x/y': contains '/'"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", ".."}}, "invalid input: invalid name '..': reserved name"},
      {"fs_rename", {{"path", r + "/a.txt"}, {"newName", ""}}, "invalid input: invalid name '': name is empty"},
      {"fs_delete", {{"path", r}, {"permanent", true}}, "invalid input: cannot delete a workspace root"},
      {"fs_delete", {{"path", r}, {"permanent", false}}, "invalid input: cannot delete a workspace root"},
      {"fs_delete", {{"path", r + "/link-out/secret.txt"}, {"permanent", true}},
       "path is outside the open workspace: " + r + "/link-out/secret.txt"},
      {"fs_copy_into", {{"path", r + "/a.txt"}, {"destDir", r + "/a.txt"}}, "invalid input: destination is not a folder"},
      {"fs_copy_into", {{"path", r + "/sub"}, {"destDir", r + "/sub"}}, "invalid input: cannot copy a folder into itself"},
      {"fs_copy_into", {{"path", r}, {"destDir", r + "/sub"}}, "invalid input: cannot copy a folder into itself"},
      {"fs_copy_into", {{"path", r + "/a.txt"}, {"destDir", r + "/none"}}, "not found: " + r + "/none"},
      {"fs_move_into", {{"path", r}, {"destDir", r + "/sub"}}, "invalid input: cannot move a root"},
      {"fs_move_into", {{"path", r + "/sub"}, {"destDir", r + "/sub"}}, "invalid input: cannot move a folder into itself"},
      {"fs_move_into", {{"path", r + "/a.txt"}, {"destDir", r + "/a.txt"}}, "invalid input: destination is not a folder"},
      {"fs_reveal", {{"path", o + "/secret.txt"}}, "path is outside the open workspace: " + o + "/secret.txt"},
      {"shell_open_external", {{"url", "file:///etc/passwd"}}, "invalid input: refusing to open: file:///etc/passwd"},
  };
  for (const auto& c : refusals) {
    auto answer = fixture.run(c.command, c.args);
    // The arguments are cut to 200 characters because one row carries more than 50 MB of content,
    // which would otherwise flood the failure text.
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump().substr(0, 200);
    EXPECT_TRUE(message(answer).starts_with(c.message))
        << c.command << " " << c.args.dump().substr(0, 200) << " gave " << message(answer).substr(0, 300);
  }
  EXPECT_EQ(testing::snapshot(tree.dir.path()), before);
  // The copy's link rule refuses the whole copy before anything is written.
  fs::create_directories(tree.root / "pack");
  // Added after the comparison above, which would otherwise see the new folder and link as a
  // change.
  fs::create_symlink(tree.outside / "secret.txt", tree.root / "pack/leak");
  // A fresh baseline that includes pack and its link. A copy that wrote part of the folder before
  // noticing the link would differ from it.
  const auto with_pack = testing::snapshot(tree.dir.path());
  // Both paths lie inside the workspace, so the path rule lets them through; the refusal has to
  // come from looking at what pack contains.
  EXPECT_EQ(message(fixture.run("fs_copy_into", {{"path", r + "/pack"}, {"destDir", r + "/sub"}})),
            "invalid input: refusing to copy " + r + "/pack/leak: it links to a file outside the workspace");
  fs::create_directory_symlink(tree.root / "sub", tree.root / "pack/dirlink");
  EXPECT_TRUE(message(fixture.run("fs_copy_into", {{"path", r + "/pack"}, {"destDir", r + "/sub"}}))
                  .starts_with("invalid input: refusing to copy"));
  // This link was made after the snapshot, so it has to go before comparing. fs::remove deletes
  // the link and leaves sub alone; pack/leak stays because the snapshot includes it.
  fs::remove(tree.root / "pack/dirlink");
  EXPECT_EQ(testing::snapshot(tree.dir.path()), with_pack);
}

// Checks the successful answers: listing order and fields, stat, and reads and writes that go
// through a link or a path with "..".
TEST(FsCommands, ReadWriteListAndStat) {
  Tree tree;
  testing::WorkspaceApp fixture;
  fixture.open({tree.root});
  const std::string& r = tree.r;
  fs::create_directories(tree.root / "list/b");
  fs::create_directories(tree.root / "list/A");
  // .git and .GIT are separate folders here, which needs a case-sensitive file system. The
  // expected names below hold .GIT but not .git, so the name is hidden on an exact match.
  fs::create_directories(tree.root / "list/.git");
  fs::create_directories(tree.root / "list/.GIT");
  for (auto name : {"C.md", "a.txt", "B.txt", "b.txt", ".gitignore"}) write_file(tree.root / "list" / name, "x");
  fs::create_directory_symlink(tree.root / "sub", tree.root / "list/z-dirlink");
  fs::create_symlink(tree.root / "gone", tree.root / "list/y-dangling");

  auto listed = fixture.run("fs_list_dir", {{"path", r + "/list"}});
  // Stops the test on failure, because the lines below index into the list.
  ASSERT_TRUE(listed.ok);
  std::vector<std::string> names;
  for (const auto& entry : listed.value) names.push_back(entry["name"]);
  // Folders come first, then files, both ordered without regard to case, so A precedes b and C.md
  // follows b.txt. Names equal but for case put the capital first: B.txt, then b.txt. A link to a
  // folder sorts among the folders, a dangling one among the files.
  EXPECT_EQ(names, (std::vector<std::string>{".GIT", "A", "b", "z-dirlink", ".gitignore", "a.txt", "B.txt", "b.txt",
                                             "C.md", "y-dangling"}));
  // Entry 3 is z-dirlink: its kind is taken from the target, while isSymlink still tells the link
  // apart from a real folder.
  EXPECT_EQ(listed.value[3]["kind"], "dir");
  EXPECT_EQ(listed.value[3]["isSymlink"], true);
  // Comparing the dumped text also fixes the order of the fields. With no target to describe, a
  // dangling link is listed as a file with size and time 0.
  EXPECT_EQ(listed.value[9].dump(), nlohmann::ordered_json({{"name", "y-dangling"},
                                                           {"path", r + "/list/y-dangling"},
                                                           {"kind", "file"},
                                                           {"isSymlink", true},
                                                           {"size", 0},
                                                           {"mtimeMs", 0}})
                                        .dump());

  EXPECT_EQ(fixture.run("fs_stat", {{"path", r}}).value["kind"], "dir");
  EXPECT_EQ(fixture.run("fs_stat", {{"path", r + "/ro.txt"}}).value["readonly"], true);

  // A write through a link changes the target and keeps the link.
  fs::create_symlink(tree.root / "a.txt", tree.root / "a-link");
  auto read = fixture.run("fs_read_text", {{"path", r + "/a-link"}});
  ASSERT_TRUE(read.ok);
  // The answer carries the path of the target, not the link name that was asked for.
  EXPECT_EQ(read.value["path"], r + "/a.txt");
  // Hands back the time from the read. Nothing has written in between, so it matches and the write
  // goes ahead, unlike the stale value 1 among the refusals.
  auto written = fixture.run("fs_write_text", {{"path", r + "/a-link"},
                                               {"content", "new"},
                                               {"encoding", "utf8bom"},
                                               {"expectedMtimeMs", read.value["mtimeMs"]}});
  ASSERT_TRUE(written.ok) << written.value.dump();
  // is_symlink looks at the name itself, so this fails if the write had put a regular file in the
  // link's place.
  EXPECT_TRUE(fs::is_symlink(tree.root / "a-link"));
  // "utf8bom" makes the write add the three mark bytes, which the content sent did not contain. In
  // the literal, the escape ends at 'n' because that is no hex digit; a text starting with a to f
  // would be swallowed by it.
  EXPECT_EQ(read_file(tree.root / "a.txt"), "\xEF\xBB\xBFnew");
  // The "sub/.." part is resolved away, so the answer names c.txt directly under root. A new file
  // needs no expectedMtimeMs, and empty content gives a file of 0 bytes.
  auto created = fixture.run("fs_write_text", {{"path", r + "/sub/../c.txt"}, {"content", ""}, {"encoding", "utf8"}});
  ASSERT_TRUE(created.ok);
  EXPECT_EQ(created.value["path"], r + "/c.txt");
  EXPECT_EQ(created.value["size"], 0);
}

// One thread keeps changing what race.txt is while the main thread reads it. A read may return the
// inside file or be refused as outside, but it must not return the secret.
TEST(FsCommands, AReadRacedByALinkSwapNeverLeavesTheWorkspace) {
  Tree tree;
  testing::WorkspaceApp fixture;
  fixture.open({tree.root});
  const std::string path = tree.r + "/race.txt";
  write_file(tree.root / "race.txt", "inside");
  // Shared by both threads, hence atomic: the main thread sets it and the swapper tests it before
  // each round.
  std::atomic<bool> stop{false};
  // Swaps race.txt between a file of the workspace and a link to a file outside it, each by one
  // rename, so the name always exists.
  std::thread swapper([&] {
    for (unsigned i = 0; !stop; ++i) {
      if (i % 2 == 0) {
        // The rename below takes .link away again, so the name is free at the next even round.
        // create_symlink throws if the name exists, and an exception leaving a thread's function
        // ends the process.
        fs::create_symlink(tree.outside / "secret.txt", tree.root / ".link");
        fs::rename(tree.root / ".link", tree.root / "race.txt");
      } else {
        write_file(tree.root / ".file", "inside");
        fs::rename(tree.root / ".file", tree.root / "race.txt");
      }
    }
  });
  int read_inside = 0;
  // Whether a swap lands between a check and an open is a matter of timing, so the read is
  // repeated many times.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    auto answer = fixture.run("fs_read_text", {{"path", path}});
    if (answer.ok) {
      ++read_inside;
      EXPECT_EQ(answer.value["content"], "inside") << "attempt " << attempt;
    } else {
      // No other error is accepted. As race.txt is replaced by rename and is never absent, even
      // "not found" would be a failure.
      EXPECT_EQ(message(answer), "path is outside the open workspace: " + path) << "attempt " << attempt;
    }
  }
  // Must be set before join, or join would wait forever. The loop above uses EXPECT, which does
  // not return early; leaving the test with the thread still joinable would end the process.
  stop = true;
  swapper.join();
  // Guards against an empty pass: if all the reads were refused, the content check above would
  // never have run.
  EXPECT_GT(read_inside, 0);
}

// One long sequence on a single tree: A.txt, made, ext and pack are created or renamed early and
// reused later, and the audit log at the end depends on the whole run.
TEST(FsCommands, CreateRenameCopyMoveDelete) {
  Tree tree;
  testing::WorkspaceApp fixture;
  fixture.open({tree.root});
  const std::string& r = tree.r;

  EXPECT_EQ(fixture.run("fs_create_dir", {{"path", r + "/made"}}).value["kind"], "dir");
  auto file = fixture.run("fs_create_file", {{"path", r + "/made/empty.txt"}});
  EXPECT_EQ(file.value["kind"], "file");
  EXPECT_EQ(file.value["size"], 0);

  // A change of case alone is accepted, and so is renaming to the present name on the next line:
  // an entry does not conflict with itself.
  EXPECT_EQ(fixture.run("fs_rename", {{"path", r + "/a.txt"}, {"newName", "A.txt"}}).value, r + "/A.txt");
  EXPECT_EQ(fixture.run("fs_rename", {{"path", r + "/A.txt"}, {"newName", "A.txt"}}).value, r + "/A.txt");
  EXPECT_EQ(read_file(tree.root / "A.txt"), "alpha");
  // A link is renamed, never its target.
  EXPECT_EQ(fixture.run("fs_rename", {{"path", r + "/link-out"}, {"newName", "ext"}}).value, r + "/ext");
  EXPECT_TRUE(fs::is_symlink(tree.root / "ext"));
  EXPECT_TRUE(fs::exists(tree.outside / "secret.txt"));

  // Copy names.
  write_file(tree.root / "archive.tar.gz", "z");
  write_file(tree.root / ".gitignore", "g");
  fs::create_directory(tree.root / "app.config");
  struct CopyCase {
    std::string source;
    std::string copy;
  };
  // The order matters, as the first three rows copy the same file and count up past the copies
  // already there. " copy" goes before the last extension, so archive.tar.gz becomes "archive.tar
  // copy.gz". A name whose one dot leads it has no extension, and a folder's dot is not treated as
  // one, so .gitignore and app.config get the suffix at the end.
  const CopyCase copies[] = {
      {"/A.txt", "/A copy.txt"},         {"/A.txt", "/A copy 2.txt"},     {"/A.txt", "/A copy 3.txt"},
      {"/archive.tar.gz", "/archive.tar copy.gz"}, {"/.gitignore", "/.gitignore copy"},
      {"/app.config", "/app.config copy"},
  };
  for (const auto& c : copies) {
    EXPECT_EQ(fixture.run("fs_copy_into", {{"path", r + c.source}, {"destDir", r}}).value, r + c.copy);
  }
  // The name is free in this folder, so the copy keeps it. The file also serves as the conflict
  // for the refused move further down.
  EXPECT_EQ(fixture.run("fs_copy_into", {{"path", r + "/A.txt"}, {"destDir", r + "/made"}}).value, r + "/made/A.txt");
  // A link to a file inside the workspace is copied as the file's content.
  fs::create_directories(tree.root / "pack");
  // Unlike pack/leak in the refusal test, this link leads to a file within the workspace, so the
  // copy is allowed.
  fs::create_symlink(tree.root / "sub/b.txt", tree.root / "pack/inner");
  EXPECT_EQ(fixture.run("fs_copy_into", {{"path", r + "/pack"}, {"destDir", r + "/made"}}).value, r + "/made/pack");
  EXPECT_FALSE(fs::is_symlink(tree.root / "made/pack/inner"));
  EXPECT_EQ(read_file(tree.root / "made/pack/inner"), "beta");

  // Moves: into the folder that already holds it changes nothing; onto a taken name refuses.
  EXPECT_EQ(fixture.run("fs_move_into", {{"path", r + "/A.txt"}, {"destDir", r}}).value, r + "/A.txt");
  // A move does not pick a new name as a copy does; a taken name is refused, and the next line
  // checks that the source stayed.
  EXPECT_EQ(message(fixture.run("fs_move_into", {{"path", r + "/A.txt"}, {"destDir", r + "/made"}})),
            "already exists: " + r + "/made/A.txt");
  EXPECT_EQ(read_file(tree.root / "A.txt"), "alpha");
  // The link itself moves. Its target lies outside the workspace, yet that does not block moving
  // the entry.
  EXPECT_EQ(fixture.run("fs_move_into", {{"path", r + "/ext"}, {"destDir", r + "/made"}}).value, r + "/made/ext");
  EXPECT_TRUE(fs::is_symlink(tree.root / "made/ext"));

  // Permanent deletes never follow links.
  ASSERT_TRUE(fixture.run("fs_delete", {{"path", r + "/made/ext"}, {"permanent", true}}).ok);
  ASSERT_TRUE(fixture.run("fs_delete", {{"path", r + "/dangling"}, {"permanent", true}}).ok);
  // Placed inside made so that the recursive delete meets a link leading out. Were it followed,
  // secret.txt would be lost, which the read further down would reveal.
  fs::create_directory_symlink(tree.outside, tree.root / "made/inner-link");
  ::chmod((tree.root / "made/A.txt").c_str(), 0444);
  // made/A.txt is read-only by now. On POSIX, removing a name needs write permission on its
  // folder, not on the file, so the delete must still succeed.
  ASSERT_TRUE(fixture.run("fs_delete", {{"path", r + "/made"}, {"permanent", true}}).ok);
  EXPECT_FALSE(fs::exists(tree.root / "made"));
  EXPECT_EQ(read_file(tree.outside / "secret.txt"), "secret");
  auto db = fixture.state->db->lock();
  // Expects five rows: two moves and three permanent deletes. The move that changed nothing is
  // logged; the refused one is not, nor are creates, renames and copies. ifnull is needed because
  // joining text with NULL gives NULL, which group_concat skips, so the deletes would vanish from
  // the result.
  EXPECT_EQ(testing::query_text(*db, "SELECT group_concat(action || ' ' || target || ' ' || ifnull(detail, '-'), '|') "
                                     "FROM audit_log"),
            "fs.move " + r + "/A.txt " + r + "/A.txt|fs.move " + r + "/ext " + r + "/made/ext|fs.delete.permanent " +
                r + "/made/ext -|fs.delete.permanent " + r + "/dangling -|fs.delete.permanent " + r + "/made -");
}

// Calls the functions that do the work directly, with destinations already taken, as if another
// program had created them just after a command's checks had passed.
TEST(FsCommands, NothingIsOverwrittenBetweenCheckAndAct) {
  testing::TempDir dir;
  write_file(dir / "mine.txt", "mine");
  write_file(dir / "theirs.txt", "theirs");
  fs::create_directory(dir / "folder");
  write_file(dir / "folder/inside.txt", "inside");
  // The checks before these calls would have passed a moment earlier; the act itself refuses.
  auto renamed = move_entry_no_replace(dir / "mine.txt", dir / "theirs.txt");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().kind(), ErrorKind::AlreadyExists);
  // A folder moved onto a file must report the same kind of error as a file onto a file.
  auto moved_folder = move_entry_no_replace(dir / "folder", dir / "theirs.txt");
  ASSERT_FALSE(moved_folder);
  EXPECT_EQ(moved_folder.error().kind(), ErrorKind::AlreadyExists);
  const std::vector<fs::path> roots{dir.path()};
  auto copied = copy_tree(roots, dir / "mine.txt", dir / "theirs.txt");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(), "already exists: " + (dir / "theirs.txt").string());
  fs::create_directory(dir / "taken");
  // taken is empty, so no file inside could clash; the existing name alone must cause the refusal,
  // and the folder is checked to be empty afterwards.
  EXPECT_EQ(copy_tree(roots, dir / "folder", dir / "taken").error().kind(), ErrorKind::AlreadyExists);
  // A link planted where the copy goes is not written through.
  fs::create_symlink(dir / "theirs.txt", dir / "planted");
  // Opening this name for writing in the ordinary way would follow the link and overwrite
  // theirs.txt, whose content is compared below.
  EXPECT_EQ(copy_tree(roots, dir / "mine.txt", dir / "planted").error().kind(), ErrorKind::AlreadyExists);
  EXPECT_EQ(read_file(dir / "mine.txt"), "mine");
  EXPECT_EQ(read_file(dir / "theirs.txt"), "theirs");
  EXPECT_TRUE(fs::is_empty(dir / "taken"));
  // The same name is no conflict with itself.
  EXPECT_TRUE(move_entry_no_replace(dir / "mine.txt", dir / "mine.txt"));
}

TEST(FsCommands, DeleteToTheTrash) {
  testing::TempDir dir;
  // GLib reads XDG_DATA_HOME once per process, before anything else asks for it.
  ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
  fs::create_directories(dir / "xdg");
  fs::create_directories(dir / "root/folder");
  write_file(dir / "root/folder/note.txt", "keep me");
  // Built after the variable is set, so nothing the app does can make GLib read the old value
  // first.
  testing::WorkspaceApp fixture;
  fixture.open({dir / "root"});
  auto answer = fixture.run("fs_delete", {{"path", (dir / "root/folder").string()}, {"permanent", false}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_FALSE(fs::exists(dir / "root/folder"));
  // The trash keeps entries under files/ and a record for each under info/. The folder arrives
  // whole, with its note inside.
  EXPECT_EQ(read_file(dir / "xdg/Trash/files/folder/note.txt"), "keep me");
  // Path is stored percent-encoded in such records, so this plain comparison holds while the
  // temporary path has no characters that need escaping.
  EXPECT_NE(read_file(dir / "xdg/Trash/info/folder.trashinfo").find("Path=" + (dir / "root/folder").string()),
            std::string::npos);
}

TEST(FsCommands, WebAddressesAreCheckedBeforeAnythingStarts) {
  // Covers other schemes, plain paths and options, and addresses with blanks, line breaks or
  // quotes, including the non-ASCII blanks U+00A0 and U+2028. A leading space is refused rather
  // than trimmed. The long one has 8 + 2041 = 2049 characters, one more than the longest accepted
  // below.
  const std::string refused[] = {
      "mailto:someone@example.com", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com",
      "http://exa mple.com",        "http://a\tb",        "http://a\nb",         "http://a\"b",
      "http://a\u00a0b",            "http://a\u2028b",    " http://example.com", "https://" + std::string(2041, 'a'),
      "/usr/bin/xterm",             "--help",
  };
  for (const auto& url : refused) {
    auto checked = check_web_address(url);
    ASSERT_FALSE(checked) << url;
    EXPECT_EQ(checked.error().message(), "invalid input: refusing to open: " + url);
  }
  for (const auto& url : {std::string("http://"), std::string("HTTPS://Example.com/a?b=c#d"),
                          "https://" + std::string(2040, 'a')}) {
    EXPECT_TRUE(check_web_address(url)) << url;
  }
}

}  // namespace
}  // namespace zuvo::filesystem
