/*
 * Runs read_manifest on manifest texts and compares the outcome with an exact string, either "ok"
 * or an error message. The helper functions build JSON that departs from a valid manifest at a
 * chosen spot, and the Plugin fixture writes it into a temporary plugin folder and reads it back.
 * Each test owns its fixture, while the cases within a test share one folder and put a new
 * manifest there before reading. Since whole messages are compared, the tables also fix which
 * fault is reported first when a manifest has several. The last test turns a parsed manifest back
 * into JSON and compares the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/manifest.hpp"
#include "plugins/plugin_fixture.hpp"

namespace zuvo::plugins {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::manifest_json;
using testing::write_manifest;

// Each character takes two bytes in UTF-8, so the result shows whether a limit counts characters
// or bytes: e_acute(100) is 100 characters but 200 bytes.
std::string e_acute(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\xC3\xA9";
  return out;
}

// " at line 1 column N" where N is the 1-based column of the last character of `needle` in `text`.
std::string at_end_of(const std::string& text, const std::string& needle) {
  // The search stops at the first match, so a needle that occurs earlier needs some of its
  // surroundings to be unique. The 0-based offset plus the needle's length is the 1-based column
  // of its last character: "1.0" found at offset 40 ends in column 43.
  auto found = text.find(needle);
  EXPECT_NE(found, std::string::npos) << needle;
  return " at line 1 column " + std::to_string(found + needle.size());
}

// The contributes key is set last, so it replaces one that extra may already hold.
ordered_json with_contributes(ordered_json contributes, ordered_json extra = ordered_json::object()) {
  extra["contributes"] = std::move(contributes);
  return manifest_json("acme.hello", std::move(extra));
}

// The insertion order of ordered_json becomes the order of keys in the text: id, title, the
// extras, then action. An extra named title replaces the default in place, and an extra named
// action is overwritten by the argument.
ordered_json command(std::string id, ordered_json action, ordered_json extra = ordered_json::object()) {
  ordered_json out = {{"id", std::move(id)}, {"title", "Run"}};
  for (auto& [key, value] : extra.items()) out[key] = value;
  out["action"] = std::move(action);
  return out;
}

// The braces around the single command make a one-element array, while the pair around it becomes
// the commands member. The fixed id acme.hello.run is what the self-reference case in ActionRules
// relies on.
ordered_json one_command(ordered_json action) { return with_contributes({{"commands", {command("acme.hello.run", std::move(action))}}}); }

struct Plugin {
  testing::TempDir dir;
  // This has to stay below dir, because members are initialized in declaration order and the path
  // is built from dir.
  fs::path folder = dir / "plugin";
  // Puts real files where manifests point, so that an accepted icon or pane names something that
  // exists. No manifest is written yet, and no skills folder is made, which the cases with a
  // skills path depend on.
  Plugin() {
    fs::create_directories(folder / "media");
    testing::put_file(folder / "media/logo.png", "png");
    testing::put_file(folder / "page.html", "<p>hi</p>");
  }
  // Folds both outcomes into one string, so a table needs a single expected column. Text goes to
  // disk byte for byte as given, which lets callers pass malformed JSON or bytes that are not
  // UTF-8.
  std::string read(const std::string& text) {
    write_manifest(folder, text);
    auto manifest = read_manifest(folder);
    return manifest ? "ok" : manifest.error().message();
  }
  std::string read(const ordered_json& json) { return read(json.dump()); }
};

TEST(PluginManifest, RecordRulesAndLimits) {
  Plugin p;
  // The same message covers a name that is too long, has a control character or is blank. Two wide
  // spaces are within 1 to 100 characters and are still refused, so blankness takes in Unicode
  // white space, not just ASCII.
  const std::string one_line = "invalid input: name must be 1 to 100 characters on one line";
  struct Case {
    std::string what;
    ordered_json manifest;
    std::string expected;
  };
  // Limits are tried on both sides where the count could be misread: 500 + 1 + 499 characters make
  // a description of exactly 1000, line break included, and "a" plus 64 letters make an id of 65
  // bytes. A null publisher counts as absent, but an empty one is a fault. Icon paths may use a
  // backslash or an inner "./", yet not a leading "./", a drive, a root or "..". The icon must be
  // an existing file, while the skills folder may be missing.
  const std::vector<Case> cases = {
      {"smallest", manifest_json(), "ok"},
      {"100 characters of 2 bytes", manifest_json("acme.hello", {{"name", e_acute(100)}}), "ok"},
      {"101 characters", manifest_json("acme.hello", {{"name", e_acute(101)}}), one_line},
      {"a tab in the name", manifest_json("acme.hello", {{"name", "He\tllo"}}), one_line},
      {"a line feed in the name", manifest_json("acme.hello", {{"name", "He\nllo"}}), one_line},
      {"blank name of no-break spaces", manifest_json("acme.hello", {{"name", "\xC2\xA0\xE3\x80\x80"}}), one_line},
      {"null publisher", manifest_json("acme.hello", {{"publisher", nullptr}}), "ok"},
      {"empty publisher", manifest_json("acme.hello", {{"publisher", ""}}),
       "invalid input: publisher must be 1 to 100 characters on one line"},
      {"spaces around the publisher", manifest_json("acme.hello", {{"publisher", " Acme "}}), "ok"},
      {"version of 41", manifest_json("acme.hello", {{"version", std::string(41, '1')}}),
       "invalid input: version must be 1 to 40 characters on one line"},
      {"description of 1000 with breaks", manifest_json("acme.hello", {{"description", std::string(500, 'a') + "\n" + std::string(499, 'b')}}), "ok"},
      {"description of 1001", manifest_json("acme.hello", {{"description", e_acute(1001)}}),
       "invalid input: the description is longer than 1000 characters"},
      {"bad id hides a bad name", manifest_json("Acme", {{"name", ""}}),
       "invalid input: \"Acme\" is not a plugin id (lowercase letters, digits, dots and dashes, like \"acme.hello\")"},
      {"id with two dots", manifest_json("acme..x"), "invalid input: \"acme..x\" is not a plugin id (lowercase letters, digits, dots and dashes, like \"acme.hello\")"},
      {"id of 65 bytes", manifest_json("a" + std::string(64, 'b')), "invalid input: \"a" + std::string(64, 'b') + "\" is not a plugin id (lowercase letters, digits, dots and dashes, like \"acme.hello\")"},
      {"icon ./logo.png", manifest_json("acme.hello", {{"icon", "./media/logo.png"}}),
       "invalid input: \"./media/logo.png\" is not a path inside the plugin"},
      {"icon media/./logo.png", manifest_json("acme.hello", {{"icon", "media/./logo.png"}}), "ok"},
      {"icon with a backslash", manifest_json("acme.hello", {{"icon", "media\\logo.png"}}), "ok"},
      {"icon ../logo.png", manifest_json("acme.hello", {{"icon", "../logo.png"}}), "invalid input: \"../logo.png\" is not a path inside the plugin"},
      {"icon /logo.png", manifest_json("acme.hello", {{"icon", "/logo.png"}}), "invalid input: \"/logo.png\" is not a path inside the plugin"},
      {"icon C:logo.png", manifest_json("acme.hello", {{"icon", "C:logo.png"}}), "invalid input: \"C:logo.png\" is not a path inside the plugin"},
      {"icon UNC", manifest_json("acme.hello", {{"icon", "\\\\server\\share\\logo.png"}}),
       "invalid input: \"\\\\\\\\server\\\\share\\\\logo.png\" is not a path inside the plugin"},
      {"empty icon", manifest_json("acme.hello", {{"icon", ""}}), "invalid input: \"\" is not a path inside the plugin"},
      {"icon naming a folder", manifest_json("acme.hello", {{"icon", "media"}}), "invalid input: the icon media is not in the plugin folder"},
      {"skills ../shared", with_contributes({{"skills", "../shared"}}), "invalid input: \"../shared\" is not a path inside the plugin"},
      {"skills packs/skills, missing", with_contributes({{"skills", "packs/skills"}}), "ok"},
  };
  // EXPECT_EQ carries on after a failure, so one run reports every broken case, each with its
  // label.
  for (const auto& c : cases) EXPECT_EQ(p.read(c.manifest), c.expected) << c.what;
}

// Several manifests here hold two faults on purpose. The expected message then shows which check
// comes first, so moving a check in the reader changes these results even if each rule stays the
// same.
TEST(PluginManifest, ContributionRulesInStepOrder) {
  Plugin p;
  auto notify = ordered_json{{"type", "notify"}, {"message", "hi"}};
  auto pane = [](std::string id) { return ordered_json{{"id", std::move(id)}, {"title", "Main"}, {"html", "page.html"}}; };
  // The items name a command that no manifest here contributes. That is accepted, so the number of
  // items is the only thing a large view can fail on.
  auto view = [](std::string id, std::size_t items) {
    ordered_json list = ordered_json::array();
    // Since list is already an array, nlohmann/json appends this braced pair of pairs as one
    // object.
    for (std::size_t i = 0; i < items; ++i) list.push_back({{"label", "item"}, {"command", "workbench.nothing"}});
    return ordered_json{{"id", std::move(id)}, {"title", "View"}, {"items", list}};
  };
  ordered_json many = ordered_json::array();
  // Numbered ids keep the commands distinct; with a repeated id the duplicate rule would answer
  // instead of the count rule.
  for (int i = 0; i < 200; ++i) many.push_back(command("acme.hello.c" + std::to_string(i), notify));
  // A copy, because the case at exactly 200 still needs the shorter list.
  ordered_json too_many = many;
  too_many.push_back(command("acme.hello.extra", notify));

  struct Case {
    std::string what;
    ordered_json manifest;
    std::string expected;
  };
  // Pane ids and view ids are compared only within their own kind, so both may be "main". A bad
  // pane is reported ahead of a bad command even though commands stand first in the text. The 200
  // commands pass together with a skills path, so skills are not counted. A command id needs the
  // plugin id, a dot and a name: "acme.hello" alone fails. The view with 201 items and an empty
  // title is refused for its title.
  const std::vector<Case> cases = {
      {"a pane and a view share an id", with_contributes({{"panes", {pane("main")}}, {"views", {view("main", 1)}}}), "ok"},
      {"two panes named main", with_contributes({{"panes", {pane("main"), pane("main")}}}),
       "invalid input: pane id \"main\" is invalid or used twice"},
      {"pane fault wins over an earlier command", with_contributes({{"commands", {command("acme.hello", notify)}}, {"panes", {pane("bad id")}}}),
       "invalid input: pane id \"bad id\" is invalid or used twice"},
      {"command id without a name", with_contributes({{"commands", {command("acme.hello", notify)}}}),
       "invalid input: command id \"acme.hello\" must start with \"acme.hello.\" and appear once"},
      {"command id twice", with_contributes({{"commands", {command("acme.hello.run", notify), command("acme.hello.run", notify)}}}),
       "invalid input: command id \"acme.hello.run\" must start with \"acme.hello.\" and appear once"},
      {"command of another prefix", with_contributes({{"commands", {command("acme.run", notify)}}}),
       "invalid input: command id \"acme.run\" must start with \"acme.hello.\" and appear once"},
      {"200 contributions", with_contributes({{"commands", many}, {"skills", "skills"}}), "ok"},
      {"201 contributions", with_contributes({{"commands", too_many}}), "invalid input: a plugin contributes at most 200 commands, views and panes"},
      {"keybinding of 60", with_contributes({{"commands", {command("acme.hello.k", notify, {{"keybinding", std::string(60, 'k')}})}}}), "ok"},
      {"keybinding of 61", with_contributes({{"commands", {command("acme.hello.k", notify, {{"keybinding", std::string(61, 'k')}})}}}),
       "invalid input: a keybinding is at most 60 characters"},
      {"category of 61", with_contributes({{"commands", {command("acme.hello.k", notify, {{"category", std::string(61, 'c')}})}}}),
       "invalid input: a command category must be 1 to 60 characters on one line"},
      {"view with 200 items", with_contributes({{"views", {view("v", 200)}}}), "ok"},
      {"view with 201 items", with_contributes({{"views", {view("v", 201)}}}), "invalid input: a view has at most 200 items"},
      {"view title checked before its items", with_contributes({{"views", {[&] { auto v = view("v", 201); v["title"] = ""; return v; }()}}}),
       "invalid input: a view title must be 1 to 60 characters on one line"},
      {"view item naming an unknown command", with_contributes({{"views", {view("v", 1)}}}), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.read(c.manifest), c.expected) << c.what;
}

// Two sorts of fault meet here. Some come from reading the JSON into types and carry a file name
// and position, others from rules applied to values already read, and the loop at the end compares
// them differently.
TEST(PluginManifest, ActionRules) {
  Plugin p;
  const std::string kinds = "one of `notify`, `openPane`, `openUrl`, `runInTerminal`, `callTool`, `command`";
  // The id "main" is what the openPane case refers to, and its page exists in the fixture, so the
  // pane itself is valid.
  ordered_json page_pane = {{"id", "main"}, {"title", "Main"}, {"html", "page.html"}};
  struct Case {
    std::string what;
    ordered_json manifest;
    std::string expected;  // "ok", or the message up to the position
  };
  const std::vector<Case> cases = {
      {"type last", one_command({{"message", "hi"}, {"type", "notify"}}), "ok"},
      {"Notify", one_command({{"type", "Notify"}, {"message", "hi"}}), "unknown variant `Notify`, expected " + kinds},
      {"a string action", one_command("notify"), "invalid type: string \"notify\", expected internally tagged enum Action"},
      {"no type", one_command({{"message", "hi"}}), "missing field `type`"},
      {"level Info", one_command({{"type", "notify"}, {"message", "hi"}, {"level", "Info"}}), "notify level is info, success, warning or error"},
      {"level null", one_command({{"type", "notify"}, {"message", "hi"}, {"level", nullptr}}), "ok"},
      {"message of 500 characters", one_command({{"type", "notify"}, {"message", e_acute(500)}}), "ok"},
      {"message of 501 characters", one_command({{"type", "notify"}, {"message", e_acute(501)}}), "a notify message must be 1 to 500 characters on one line"},
      {"message with a tab", one_command({{"type", "notify"}, {"message", "a\tb"}}), "a notify message must be 1 to 500 characters on one line"},
      {"url http://", one_command({{"type", "openUrl"}, {"url", "http://"}}), "ok"},
      {"url HTTP://", one_command({{"type", "openUrl"}, {"url", "HTTP://x"}}), "openUrl needs an http or https URL, not \"HTTP://x\""},
      {"url http:/x", one_command({{"type", "openUrl"}, {"url", "http:/x"}}), "openUrl needs an http or https URL, not \"http:/x\""},
      {"url of 2000 bytes", one_command({{"type", "openUrl"}, {"url", "https://" + e_acute(996)}}), "ok"},
      {"url of 2001 bytes", one_command({{"type", "openUrl"}, {"url", "https://x" + e_acute(996)}}),
       "openUrl needs an http or https URL, not \"https://x" + e_acute(996) + "\""},
      {"url with an ideographic space", one_command({{"type", "openUrl"}, {"url", "https://a\xE3\x80\x80" "b"}}),
       "openUrl needs an http or https URL, not \"https://a\xE3\x80\x80" "b\""},
      {"url with a title", one_command({{"type", "openUrl"}, {"url", "https://a"}, {"title", "x"}}), "unknown field `title`, expected `url`"},
      {"arguments {}", one_command({{"type", "callTool"}, {"server", "s"}, {"tool", "t"}, {"arguments", ordered_json::object()}}), "ok"},
      {"arguments []", one_command({{"type", "callTool"}, {"server", "s"}, {"tool", "t"}, {"arguments", ordered_json::array()}}),
       "callTool arguments are a JSON object"},
      {"arguments 5", one_command({{"type", "callTool"}, {"server", "s"}, {"tool", "t"}, {"arguments", 5}}), "callTool arguments are a JSON object"},
      {"no server or tool", one_command({{"type", "callTool"}}), "missing field `server`"},
      {"args in callTool", one_command({{"type", "callTool"}, {"server", "s"}, {"tool", "t"}, {"args", 1}}),
       "unknown field `args`, expected one of `server`, `tool`, `arguments`"},
      {"cwd Workspace", one_command({{"type", "runInTerminal"}, {"command", "ls"}, {"cwd", "Workspace"}}),
       "runInTerminal cwd is \"workspace\" or \"plugin\""},
      {"no cwd", one_command({{"type", "runInTerminal"}, {"command", "ls"}}), "ok"},
      {"a required field of null", one_command({{"type", "openUrl"}, {"url", nullptr}}), "invalid type: null, expected a string"},
      {"openPane without panes", one_command({{"type", "openPane"}, {"pane", "main"}}), "openPane names \"main\", which the plugin does not contribute"},
      {"openPane naming a later pane", with_contributes({{"commands", {command("acme.hello.open", {{"type", "openPane"}, {"pane", "main"}})}}, {"panes", {page_pane}}}), "ok"},
      {"command of the plugin missing", one_command({{"type", "command"}, {"command", "acme.hello.nope"}}), "acme.hello.nope is not one of the plugin's commands"},
      {"its own command", one_command({{"type", "command"}, {"command", "acme.hello.run"}}), "ok"},
      {"a built-in command", one_command({{"type", "command"}, {"command", "workbench.action.x"}}), "ok"},
      {"another plugin's command", one_command({{"type", "command"}, {"command", "acme.other.run"}}), "ok"},
  };
  for (const auto& c : cases) {
    auto got = p.read(c.manifest);
    // Success has neither prefix nor position, so it is settled before the message is sorted.
    if (c.expected == "ok") {
      EXPECT_EQ(got, "ok") << c.what;
      continue;
    }
    // Checks are in the system's words; reading faults carry the file name and a position.
    bool reading = c.expected.starts_with("unknown") || c.expected.starts_with("invalid type") || c.expected.starts_with("missing");
    // The table leaves out the column, so reading faults are compared up to that point;
    // ReaderFaultsWithTheirPositions checks exact columns. The sorting goes by opening words, so
    // the expected text of a value rule must not begin with one of these three.
    if (reading) {
      EXPECT_TRUE(got.starts_with("invalid input: zuvoforge-plugin.json: " + c.expected + " at line 1 column ")) << c.what << ": " << got;
    } else {
      EXPECT_EQ(got, "invalid input: " + c.expected) << c.what;
    }
  }
}

// A column marks the last character the reader had taken when it gave up, so it depends on the
// sort of fault: the end of a key for unknown and duplicate fields, the end of the value for a
// wrong type, the closing brace for a missing field.
TEST(PluginManifest, ReaderFaultsWithTheirPositions) {
  Plugin p;
  const std::string prefix = "invalid input: zuvoforge-plugin.json: ";
  // Left without its closing brace, so that a case can append another member or a syntax error. It
  // is 43 characters long, which the sums at the end of this test build on.
  const std::string base = R"({"id":"acme.hello","name":"H","version":"1")";
  const std::string fields = "one of `id`, `name`, `version`, `publisher`, `description`, `icon`, `contributes`";

  auto author = base + R"(,"author":"x"})";
  // The position is the end of the unknown key; its value has not been read yet.
  EXPECT_EQ(p.read(author), prefix + "unknown field `author`, expected " + fields + at_end_of(author, R"("author")"));

  const std::string number = R"({"id":"acme.hello","name":"H","version":1.0})";
  EXPECT_EQ(p.read(number), prefix + "invalid type: floating point `1.0`, expected a string" + at_end_of(number, "1.0"));

  const std::string integer = R"({"id":"acme.hello","name":7,"version":"1"})";
  EXPECT_EQ(p.read(integer), prefix + "invalid type: integer `7`, expected a string" + at_end_of(integer, ":7"));

  // Null stands for absence in optional fields such as publisher or skills, but contributes and
  // its lists must be left out instead.
  auto null_contributes = base + R"(,"contributes":null})";
  EXPECT_EQ(p.read(null_contributes), prefix + "invalid type: null, expected struct Contributes" + at_end_of(null_contributes, "null"));

  auto null_commands = base + R"(,"contributes":{"commands":null}})";
  EXPECT_EQ(p.read(null_commands), prefix + "invalid type: null, expected a sequence" + at_end_of(null_commands, "null"));

  // The key occurs twice, so the needle starts at the first value to make the match end at the
  // second key, in column 36.
  const std::string twice = R"({"id":"acme.hello","name":"H","name":"I","version":"1"})";
  EXPECT_EQ(p.read(twice), prefix + "duplicate field `name`" + at_end_of(twice, R"("H","name")"));

  auto missing = std::string(R"({"id":"acme.hello","name":"H"})");
  // A missing field is known only once the object closes, so the column is that of the final
  // brace, which is the length of the text.
  EXPECT_EQ(p.read(missing), prefix + "missing field `version`" + " at line 1 column " + std::to_string(missing.size()));

  auto array = std::string(R"(["acme.hello","H","1"])");
  EXPECT_EQ(p.read(array), prefix + "invalid type: sequence, expected struct Manifest at line 1 column " + std::to_string(array.size()));

  // Lines count from 1 and columns from the first character after the byte-order marks.
  const std::string two_boms = "\xEF\xBB\xBF\xEF\xBB\xBF{\"id\":\"acme.hello\",\n\"name\":\"H\",\"version\":\"1\",\"x\":1}";
  EXPECT_EQ(p.read(two_boms), prefix + "unknown field `x`, expected " + fields + " at line 2 column 28");

  // The comma is in column 44, but the fault is placed at the brace behind it, column 45, where
  // another key was due.
  EXPECT_EQ(p.read(base + ",}"), prefix + "trailing comma at line 1 column " + std::to_string(base.size() + 2));
  EXPECT_EQ(p.read(base + "} x"), prefix + "trailing characters at line 1 column " + std::to_string(base.size() + 3));
  // Column 0 means that not a single character was read.
  EXPECT_EQ(p.read(std::string()), prefix + "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(p.read(base + "/* c */}"), prefix + "expected `,` or `}` at line 1 column " + std::to_string(base.size() + 1));
}

TEST(PluginManifest, FileLevelFaults) {
  Plugin p;
  // Shows that the folder is readable and also creates the manifest that the next step deletes, so
  // the absence of that file is the only change.
  EXPECT_EQ(p.read(manifest_json()), "ok");

  fs::remove(p.folder / "zuvoforge-plugin.json");
  auto missing = read_manifest(p.folder);
  // ASSERT leaves the test here, before error() is asked of a result that holds a manifest.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "not found: " + p.folder.string() + " has no zuvoforge-plugin.json");

  // UTF-16 with its mark is not UTF-8.
  std::string utf16 = "\xFF\xFE";
  // The braces build a string of two characters, the byte and a zero, low byte first as the mark
  // announces. With parentheses the first argument would be taken as a repeat count.
  for (char c : manifest_json().dump()) utf16 += std::string{c, '\0'};
  EXPECT_EQ(p.read(utf16), "i/o error: stream did not contain valid UTF-8");

  // The size limit counts the file's bytes; the padding is white space after the value.
  auto text = manifest_json().dump();
  // The padding brings the file to exactly kManifestMaxBytes, which still passes; the next check
  // adds one more space.
  EXPECT_EQ(p.read(text + std::string(kManifestMaxBytes - text.size(), ' ')), "ok");
  EXPECT_EQ(p.read(text + std::string(kManifestMaxBytes + 1 - text.size(), ' ')),
            "invalid input: zuvoforge-plugin.json is larger than 262144 bytes");
}

TEST(PluginManifest, NestingStopsAtTheReaderLimit) {
  Plugin p;
  // The manifest, contributes, commands, a command, its action and its arguments are six levels.
  auto nested = [&](std::size_t total_levels) {
    std::string inner = "0";
    // Counting starts at the six levels already there, so 127 levels need 121 arrays and 128 need
    // 122. The innermost 0 is a scalar and adds none.
    for (std::size_t i = 6; i < total_levels; ++i) inner = "[" + inner + "]";
    // The tail closes arguments, action and command, then the commands array, contributes and the
    // manifest.
    return R"({"id":"acme.hello","name":"H","version":"1","contributes":{"commands":[{"id":"acme.hello.t","title":"T","action":{"type":"callTool","server":"s","tool":"t","arguments":{"a":)" +
           inner + "}}}]}}";
  };
  EXPECT_EQ(p.read(nested(127)), "ok");
  auto deep = nested(128);
  // The run of 122 brackets begins inside the arguments, as the bracket of commands is followed by
  // a brace. Its last bracket opens level 128, and that is where the fault is placed.
  EXPECT_EQ(p.read(deep), "invalid input: zuvoforge-plugin.json: recursion limit exceeded at line 1 column " +
                              std::to_string(deep.find(std::string(122, '[')) + 122));
}

TEST(PluginManifest, WrittenFormKeepsOrderNullsAndArguments) {
  Plugin p;
  // Keys are deliberately out of order: contributes precedes id, a pane's html precedes its id,
  // and tool precedes type. An order taken over from the input would therefore show up in the
  // result.
  const std::string text = R"({"contributes":{"skills":null,"panes":[{"html":"page.html","title":"Main","id":"main"}],
    "views":[{"id":"v","title":"V","items":[{"label":"Go","command":"acme.hello.run"}]}],
    "commands":[{"action":{"tool":"echo","type":"callTool","server":"everything","arguments":{"z":1,"a":[true,null,"x"],"m":{}}},"title":"Echo","id":"acme.hello.echo"},
                {"id":"acme.hello.run","title":"Run","action":{"type":"notify","message":"hi"}}]},
    "version":"2.0","name":"Hello","id":"acme.hello"})";
  write_manifest(p.folder, text);
  auto manifest = read_manifest(p.folder);
  // The manifest is dereferenced next, so a failed read has to end the test here.
  ASSERT_TRUE(manifest) << manifest.error().message();
  ordered_json written = *manifest;
  // Known fields come in a fixed order and absent optional ones are written as null. The tool
  // arguments are the exception: z, a, m keep their order from the input, along with the inner
  // null and the empty object.
  const std::string golden =
      R"({"id":"acme.hello","name":"Hello","version":"2.0","publisher":null,"description":null,"icon":null,)"
      R"("contributes":{"commands":[)"
      R"({"id":"acme.hello.echo","title":"Echo","category":null,"keybinding":null,"action":{"type":"callTool","server":"everything","tool":"echo","arguments":{"z":1,"a":[true,null,"x"],"m":{}}}},)"
      R"({"id":"acme.hello.run","title":"Run","category":null,"keybinding":null,"action":{"type":"notify","message":"hi","level":null}}],)"
      R"("views":[{"id":"v","title":"V","icon":null,"items":[{"label":"Go","description":null,"command":"acme.hello.run"}],"description":null}],)"
      R"("panes":[{"id":"main","title":"Main","html":"page.html"}],"skills":null}})";
  EXPECT_EQ(written.dump(), golden);
}

}  // namespace
}  // namespace zuvo::plugins
