/*
 * Tests skills from the inside out, calling the library functions directly on temporary folders
 * with no app running: first splitting front matter from body, then reading one skill folder with
 * its limits, then listing across user, plugin and workspace scopes, and last copying a skill in
 * and deleting it. SkillFolders lays out the data folder and writes the SKILL.md files the later
 * tests build on. Many cases sit exactly on a limit and one step past it, so a changed limit or
 * unit shows up at once.
 */
#include <gtest/gtest.h>

#include "plugins/plugin_fixture.hpp"
#include "plugins/skill_install.hpp"
#include "plugins/skills.hpp"

namespace zuvo::plugins {
namespace {

namespace fs = std::filesystem;
using testing::manifest_json;
using testing::put_file;
using testing::write_manifest;

TEST(SkillFile, FrontMatterCases) {
  struct Case {
    std::string what;
    std::string text;
    // Kept as a list, so the comparison also covers the order of the keys in the file.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string body;
  };
  // Front matter counts only if the first line opens it and a later line closes it; otherwise
  // there are no pairs and the body is the whole text, unchanged. A folded block joins its lines
  // with spaces, and a blank line counts as an empty piece: "one", "", "two" become "one  two"
  // with two spaces. A literal block keeps the line breaks but drops the last one. A key ends at
  // the first colon, so "a:b # c" survives whole as a value.
  const std::vector<Case> cases = {
      {"CR LF lines", "---\r\nname: demo\r\ndescription: 'Short one'\r\n---\r\n\r\nDo it.", {{"name", "demo"}, {"description", "Short one"}}, "Do it."},
      {"spaces around the opening line", "  ---\t\nname: a\n---\nbody", {{"name", "a"}}, "body"},
      {"a blank first line", "\n---\nname: a\n---\nbody", {}, "\n---\nname: a\n---\nbody"},
      {"never closed", "---\nname: a\nbody", {}, "---\nname: a\nbody"},
      {"folded block", "---\ndescription: >\n  one\n\n  two\n---\n", {{"description", "one  two"}}, ""},
      {"literal block", "---\ndescription: |\n  one\n\n  two\n---\n", {{"description", "one\n\ntwo"}}, ""},
      {"block ended by a key line", "---\ndescription: |\n  text\nname: x\n---\n", {{"description", "text"}, {"name", "x"}}, ""},
      {"a leading space hides a key; a tab does not", "---\n name: nested\n\tdescription: tabbed\n---\n", {{"description", "tabbed"}}, ""},
      {"mixed quotes stay", "---\nname: \"a'\n---\n", {{"name", "\"a'"}}, ""},
      {"other block indicators are values", "---\nname: |+\n---\n", {{"name", "|+"}}, ""},
      {"an indented closing line", "---\nname: a\n   ---  \nbody\n", {{"name", "a"}}, "body\n"},
      {"colons in the value and a comment", "---\nname: a:b # c\n---\n", {{"name", "a:b # c"}}, ""},
  };
  for (const auto& c : cases) {
    auto matter = parse_front_matter(c.text);
    EXPECT_EQ(matter.pairs, c.pairs) << c.what;
    EXPECT_EQ(matter.body, c.body) << c.what;
  }
}

// `dir` must stay declared before `folders`, which is built from it. Both live as long as the
// test, and the temporary folder holds everything it writes.
struct SkillFolders {
  testing::TempDir dir;
  PluginFolders folders = PluginFolders::in_data_folder(dir / "data");

  // `scope` may be any parent folder, so one helper serves user, plugin and workspace skills. It
  // returns the skill's folder and not the SKILL.md path, because reading and installing both take
  // the folder.
  fs::path skill(const fs::path& scope, const std::string& folder, const std::string& text) {
    put_file(scope / folder / "SKILL.md", text);
    return scope / folder;
  }
};

TEST(SkillFile, NamesLimitsAndCounts) {
  SkillFolders s;
  const auto& user = s.folders.skills_dir;
  auto read = [&](const fs::path& folder) { return read_skill_md(folder, "user", std::nullopt); };

  // Both byte order marks must be skipped; if one stayed, the first line would not open the front
  // matter and the name would fall back to "boms".
  auto boms = read(s.skill(user, "boms", "\xEF\xBB\xBF\xEF\xBB\xBF---\nname: bom\n---\nx"));
  ASSERT_TRUE(boms);
  EXPECT_EQ(boms->name, "bom");

  EXPECT_FALSE(read(s.skill(user, "spaced", "---\nname: my skill\n---\n")));
  // The first `name` key decides even when empty: "later" is ignored and the folder's name is
  // used. Keys are case-sensitive, so `Name` in the next case is no name at all.
  EXPECT_EQ(read(s.skill(user, "empty-name", "---\nname:\nname: later\n---\n"))->name, "empty-name");
  EXPECT_EQ(read(s.skill(user, "capital", "---\nName: x\n---\n"))->name, "capital");
  // The name limit counts bytes. The accented letter takes two, so 62 + 2 = 64 passes and 63 + 2 =
  // 65 is refused, although that name has only 64 characters.
  EXPECT_EQ(read(s.skill(user, "n64", "---\nname: " + std::string(62, 'a') + "\xC3\xA9\n---\n"))->name.size(), 64u);
  EXPECT_FALSE(read(s.skill(user, "n65", "---\nname: " + std::string(63, 'a') + "\xC3\xA9\n---\n")));
  EXPECT_FALSE(read(s.skill(user, "latin1", "caf\xE9")));

  std::string at_limit = "---\nname: big\n---\n";
  // 262,144 bytes is 256 KiB for the whole file, front matter included. One byte more refuses the
  // skill; it is not cut short.
  at_limit += std::string(262'144 - at_limit.size(), 'x');
  EXPECT_TRUE(read(s.skill(user, "big", at_limit)));
  EXPECT_FALSE(read(s.skill(user, "bigger", at_limit + "x")));

  std::string body(20'000, 'b');
  // The body limit counts characters, unlike the name's: this body has 20,000 characters in 20,001
  // bytes and stays whole. The next has one character more and is cut back to the same text.
  auto exact = read(s.skill(user, "exact", "\xC3\xA9" + body.substr(1)));
  EXPECT_FALSE(exact->truncated);
  auto over = read(s.skill(user, "over", "\xC3\xA9" + body));
  EXPECT_TRUE(over->truncated);
  EXPECT_EQ(over->body, "\xC3\xA9" + body.substr(1));
  EXPECT_EQ(read(s.skill(user, "long-description", "---\ndescription: " + std::string(1100, 'd') + "\n---\n"))->description.size(), 1024u);

  auto counted = s.skill(user, "counted", "x");
  // SKILL.md itself is not counted.
  EXPECT_EQ(read(counted)->files, 0u);
  fs::create_directories(s.dir / "elsewhere");
  for (int i = 0; i < 5; ++i) put_file(s.dir / "elsewhere" / std::to_string(i), "x");
  fs::create_directory_symlink(s.dir / "elsewhere", counted / "linked");
  fs::create_symlink(s.dir / "elsewhere/0", counted / "linked-file");
  // Spreads 500 files over each of three subfolders, so no single one reaches 1000: the count has
  // to add up across folders and then stop at its cap.
  for (int i = 0; i < 1500; ++i) put_file(counted / ("sub" + std::to_string(i % 3)) / std::to_string(i), "x");
  EXPECT_EQ(read(counted)->files, 1000u);
}

TEST(SkillListing, ScopesOrderAndLimits) {
  SkillFolders s;
  const auto& user = s.folders.skills_dir;
  // The expected order is C, a, b: names sort by byte value, capitals first, not alphabetically.
  for (auto name : {"b", "C", "a"}) s.skill(user, name, "x");
  put_file(user / "file.md", "not a folder");
  auto plugin = s.folders.plugins_dir / "acme.hello";
  // This manifest names its own skills folder; acme.plain names none, and its skills are found in
  // the default "skills" folder.
  write_manifest(plugin, manifest_json("acme.hello", {{"contributes", {{"skills", "packs/skills"}}}}));
  s.skill(plugin / "packs/skills", "pdf", "---\nname: pdf\ndescription: Reads PDFs\n---\nUse it.");
  auto plain = s.folders.plugins_dir / "acme.plain";
  write_manifest(plain, manifest_json("acme.plain"));
  s.skill(plain / "skills", "a", "x");
  auto broken = s.folders.plugins_dir / "acme.broken";
  // The id does not match the folder's name or the form of the other ids. The plugin's skill must
  // drop out of the list without failing the rest.
  write_manifest(broken, manifest_json("Broken"));
  s.skill(broken / "skills", "hidden", "x");
  auto root = s.dir / "workspace";
  s.skill(root / ".zuvoforge/skills", "a", "x");

  auto listed = [](const std::vector<SkillRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.source + ":" + r.plugin_id.value_or("-") + ":" + r.name);
    return out;
  };
  // The name "a" occurs in several scopes and each one is listed; no scope hides another.
  EXPECT_EQ(listed(list_skills(s.folders, std::nullopt)),
            (std::vector<std::string>{"user:-:C", "user:-:a", "user:-:b", "plugin:acme.hello:pdf", "plugin:acme.plain:a"}));
  auto with_workspace = list_skills(s.folders, root);
  EXPECT_EQ(listed(with_workspace).back(), "workspace:-:a");
  // Index 3 is the first entry after the three user skills. Comparing the dumped text of ordered
  // JSON pins the order of the keys as well as their values.
  nlohmann::ordered_json json = with_workspace[3];
  EXPECT_EQ(json.dump(), nlohmann::ordered_json({{"name", "pdf"}, {"description", "Reads PDFs"}, {"source", "plugin"},
                                                 {"pluginId", "acme.hello"}, {"path", (plugin / "packs/skills/pdf/SKILL.md").string()},
                                                 {"dir", (plugin / "packs/skills/pdf").string()}, {"body", "Use it."},
                                                 {"truncated", false}, {"files", 0}})
                             .dump());

  // 600 folders: only the first 500 by name are read.
  testing::TempDir many;
  // Starting at 1000 gives every name four digits, so name order equals number order and the 500th
  // is s1499. Without it, "s10" would sort before "s2".
  for (int i = 0; i < 600; ++i) s.skill(many.path(), "s" + std::to_string(1000 + i), "x");
  std::vector<SkillRecord> out;
  collect_scope_skills(many.path(), "user", std::nullopt, out);
  ASSERT_EQ(out.size(), 500u);
  EXPECT_EQ(out.front().name, "s1000");
  EXPECT_EQ(out.back().name, "s1499");
}

TEST(SkillInstall, InstallAndRemoveRules) {
  SkillFolders s;
  const auto& user = s.folders.skills_dir;
  auto source = s.skill(s.dir / "src", "pdf-tools", "---\nname: pdf\n---\nbody");
  auto installed = install_skill_folder(source.string(), user);
  ASSERT_TRUE(installed) << installed.error().message();
  EXPECT_EQ(installed->name, "pdf");
  EXPECT_EQ(installed->dir, (user / "pdf-tools").string());
  EXPECT_EQ(installed->source, "user");

  // Reduces a result to "ok" or its error text, so every rule below is one comparison.
  auto message = [&](std::string path) {
    auto result = install_skill_folder(path, user);
    return result ? "ok" : result.error().message();
  };
  EXPECT_EQ(message(source.string()), "already exists: a skill folder named pdf-tools");
  EXPECT_EQ(message((s.dir / "nope").string()), "not found: " + (s.dir / "nope").string());
  // Here and in the next case the front matter name is valid, so only the folder's name can cause
  // the refusal; "bad-name" turns that around.
  EXPECT_EQ(message(s.skill(s.dir / "src", "my skill", "---\nname: good\n---\n").string()),
            "invalid input: \"my skill\" cannot be used as a skill folder name");
  EXPECT_EQ(message(s.skill(s.dir / "src", "plus+", "---\nname: good\n---\n").string()),
            "invalid input: \"plus+\" cannot be used as a skill folder name");
  EXPECT_EQ(message(s.skill(s.dir / "src", "bad-name", "---\nname: a b\n---\n").string()),
            "invalid input: choose a folder with a SKILL.md (at most 256 KB) whose name has no spaces");
  auto linked = s.skill(s.dir / "src", "with-link", "x");
  fs::create_symlink(s.dir / "src/pdf-tools/SKILL.md", linked / "other.md");
  EXPECT_EQ(message(linked.string()), "invalid input: other.md is a link; plugins are copied without links");
  // A refused copy must leave no partial folder behind.
  EXPECT_FALSE(fs::exists(user / "with-link"));
  EXPECT_EQ(message(s.skill(s.dir / "src", std::string(64, 'k'), "---\nname: k\n---\n").string()), "ok");

  auto remove = [&](std::string dir) {
    auto result = remove_skill_folder(dir, user);
    return result ? "ok" : result.error().message();
  };
  const std::string only = "invalid input: only skills in ZUVOFORGE's own skills folder can be removed here";
  auto plugin_skill = s.skill(s.folders.plugins_dir / "acme.hello/skills", "x", "x");
  auto elsewhere = s.skill(s.dir / "elsewhere", "y", "x");
  fs::create_directory_symlink(elsewhere, user / "linked");
  // Makes a real folder one level down: it exists, but only direct children of the skills folder
  // may be removed.
  put_file(user / "pdf-tools/deeper/file", "x");
  EXPECT_EQ(remove(user.string()), only);
  EXPECT_EQ(remove((user / "pdf-tools/deeper").string()), only);
  EXPECT_EQ(remove(plugin_skill.string()), only);
  // A link in the skills folder is refused, and both the link and the folder it points to must
  // survive.
  EXPECT_EQ(remove((user / "linked").string()), only);
  EXPECT_TRUE(fs::exists(elsewhere / "SKILL.md"));
  EXPECT_TRUE(fs::is_symlink(user / "linked"));
  EXPECT_EQ(remove((user / "gone").string()), "not found: " + (user / "gone").string());
  // The path is resolved before the check: ".." leads back to pdf-tools, a direct child, so the
  // removal goes ahead.
  EXPECT_EQ(remove((user / "pdf-tools/deeper/..").string()), "ok");
  EXPECT_FALSE(fs::exists(user / "pdf-tools"));
  // When the skills folder itself does not exist, the error is of kind Io, not the "not found"
  // given for a missing skill.
  EXPECT_EQ(remove_skill_folder((s.dir / "x").string(), s.dir / "no-skills").error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace zuvo::plugins
