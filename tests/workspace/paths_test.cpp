#include "workspace/paths.hpp"

#include <gtest/gtest.h>

#include "workspace/workspace_fixture.hpp"
#include "workspace/workspace_state.hpp"

namespace zuvo::workspace {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string shown(const Result<fs::path>& result) {
  if (result) return "ok " + result->string();
  return std::string(error_kind_name(result.error().kind())) + " " + result.error().message();
}

TEST(PathRule, NormalisesLexically) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "InvalidInput invalid input: empty or malformed path"},
      {std::string("/a\0b", 4), "InvalidInput invalid input: empty or malformed path"},
      {"docs/a.txt", "InvalidInput invalid input: path must be absolute: docs/a.txt"},
      {"./a", "InvalidInput invalid input: path must be absolute: ./a"},
      {"/..", "InvalidInput invalid input: path escapes its root: /.."},
      {"/a/../../x", "InvalidInput invalid input: path escapes its root: /a/../../x"},
      {"/a/../x", "ok /x"},
      {"/work//app/./src/../lib/", "ok /work/app/lib"},
      {"/", "ok /"},
      {"//", "ok /"},
      {"/Work/App", "ok /Work/App"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(normalize_absolute_path(c.text)), c.expected) << c.text;
}

TEST(PathRule, ConfinesRealPathsToTheRoots) {
  TempDir dir;
  fs::create_directories(dir / "proj/src");
  fs::create_directories(dir / "project");
  fs::create_directories(dir / "outside");
  testing::write_file(dir / "proj/src/a.txt", "a");
  testing::write_file(dir / "outside/secret.txt", "s");
  fs::create_directory_symlink(dir / "outside", dir / "proj/out-link");
  fs::create_symlink(dir / "outside/secret.txt", dir / "proj/secret-link");
  fs::create_symlink(dir / "proj/src/a.txt", dir / "proj/in-link");
  fs::create_symlink(dir / "proj/missing", dir / "proj/dangling");
  fs::create_directory(dir / "proj/Src");
  const std::vector<fs::path> roots = {dir / "proj"};
  const std::string p = (dir / "proj").string();
  const std::string o = (dir / "outside").string();

  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {p, "ok " + p},
      {p + "/src/a.txt", "ok " + p + "/src/a.txt"},
      {p + "/src/../src/./a.txt", "ok " + p + "/src/a.txt"},
      {p + "/../outside/secret.txt", "OutsideWorkspace path is outside the open workspace: " + p +
                                         "/../outside/secret.txt"},
      {(dir / "project").string(), "OutsideWorkspace path is outside the open workspace: " + (dir / "project").string()},
      {p + "/out-link/secret.txt", "OutsideWorkspace path is outside the open workspace: " + p + "/out-link/secret.txt"},
      {p + "/secret-link", "OutsideWorkspace path is outside the open workspace: " + p + "/secret-link"},
      {p + "/in-link", "ok " + p + "/src/a.txt"},
      {p + "/src/missing.txt", "NotFound not found: " + p + "/src/missing.txt"},
      {p + "/x/../src/missing.txt", "NotFound not found: " + p + "/src/missing.txt"},
      {p + "/dangling", "NotFound not found: " + p + "/dangling"},
      // Case is part of the name: Src is its own folder, SRC does not exist.
      {p + "/Src", "ok " + p + "/Src"},
      {p + "/SRC/a.txt", "NotFound not found: " + p + "/SRC/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(resolve_in_workspace(roots, c.text)), c.expected) << c.text;

  const Case new_paths[] = {
      {"/", "InvalidInput invalid input: path has no file name: /"},
      {p + "/src/new.txt", "ok " + p + "/src/new.txt"},
      {p + "/src/../new.txt", "ok " + p + "/new.txt"},
      {p + "/in-link/../new.txt", "ok " + p + "/new.txt"},
      {p + "/missing/new.txt", "NotFound not found: " + p + "/missing"},
      {p + "/out-link/new.txt", "OutsideWorkspace path is outside the open workspace: " + p + "/out-link/new.txt"},
      {p + "/bad:name", "InvalidInput invalid input: invalid name 'bad:name': contains ':'"},
      {o + "/new.txt", "OutsideWorkspace path is outside the open workspace: " + o + "/new.txt"},
  };
  for (const auto& c : new_paths) EXPECT_EQ(shown(resolve_new_path(roots, c.text)), c.expected) << c.text;

  // Acting on a link itself: its own path when its folder is inside, whatever it points to.
  const Case nofollow[] = {
      {p + "/out-link", "ok " + p + "/out-link"},
      {p + "/secret-link", "ok " + p + "/secret-link"},
      {p + "/dangling", "ok " + p + "/dangling"},
      {p + "/src/a.txt", "ok " + p + "/src/a.txt"},
      {p + "/out-link/secret.txt", "OutsideWorkspace path is outside the open workspace: " + p + "/out-link/secret.txt"},
      {p + "/src/none", "NotFound not found: " + p + "/src/none"},
      {p + "/none/x", "NotFound not found: " + p + "/none"},
  };
  for (const auto& c : nofollow) {
    EXPECT_EQ(shown(resolve_in_workspace_nofollow(roots, c.text)), c.expected) << c.text;
  }

  EXPECT_TRUE(is_root(roots, dir / "proj"));
  EXPECT_FALSE(is_root(roots, dir / "proj/src"));
  auto file = regular_file_inside(dir / "proj", p + "/in-link");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, dir / "proj/src/a.txt");
  EXPECT_FALSE(regular_file_inside(dir / "proj", p + "/secret-link"));
  EXPECT_FALSE(regular_file_inside(dir / "proj", p + "/src"));
}

TEST(PathRule, NameRules) {
  struct Case {
    std::string name;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {"", "name is empty"},
      {" ", "name is empty"},
      {"\u3000\t", "name is empty"},
      {".", "reserved name"},
      {"..", "reserved name"},
      {std::string(256, 'a'), "longer than 255 bytes"},
      {std::string(255, 'a'), ""},
      {[] {
         std::string s;
         for (int i = 0; i < 128; ++i) s += "\xC3\xA9";
         return s;
       }(),
       "longer than 255 bytes"},
      {"a:b", "contains ':'"},
      {"a\tb", "contains '\\t'"},
      {"a\nb", "contains '\\n'"},
      {"a\"b", "contains '\\\"'"},
      {"a\\b", "contains '\\\\'"},
      {"a/b", "contains '/'"},
      {std::string("a\x01", 2), "contains '\\u{1}'"},
      {"a\x7f", "contains '\\u{7f}'"},
      {"a\xC2\x85", "contains '\\u{85}'"},
      {"a?b*", "contains '?'"},
      {"name.", "ends with a space or dot"},
      {"name ", "ends with a space or dot"},
      {"nul.txt", "reserved device name on Windows"},
      {"Com1", "reserved device name on Windows"},
      {"lpt9.log", "reserved device name on Windows"},
      {"COM0", ""},
      {"CON1", ""},
      {".env", ""},
      {"CON .txt", ""},
      {"README.md", ""},
  };
  for (const auto& c : cases) {
    auto checked = file_name_check(c.name);
    if (c.reason.empty()) {
      EXPECT_TRUE(checked.has_value()) << c.name;
    } else {
      ASSERT_FALSE(checked.has_value()) << c.name;
      EXPECT_EQ(checked.error().message(), "invalid input: invalid name '" + c.name + "': " + c.reason);
    }
  }
}

TEST(PathRule, RootsAndWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir / "a/sub");
  fs::create_directories(dir / "b");
  WorkspaceState state;
  EXPECT_FALSE(primary_root(state));
  EXPECT_EQ(require_primary_root(state).error().kind(), ErrorKind::NoWorkspace);
  ::setenv("HOME", "/home/somebody", 1);
  EXPECT_EQ(default_cwd(state, (dir / "a/sub").string()).value(), "/home/somebody");

  state.set_roots(std::vector<fs::path>{dir / "a", dir / "b"});
  EXPECT_EQ(primary_root(state), (dir / "a").string());
  EXPECT_EQ(default_cwd(state, std::nullopt).value(), dir / "a");
  EXPECT_EQ(default_cwd(state, (dir / "a/sub").string()).value(), dir / "a/sub");
  EXPECT_EQ(default_cwd(state, dir.path().string()).error().kind(), ErrorKind::OutsideWorkspace);
  state.set_roots(std::nullopt);
  EXPECT_FALSE(state.roots());
}

}  // namespace
}  // namespace zuvo::workspace
