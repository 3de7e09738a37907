/*
 * Checks the settings table from three sides: the key rules alone, the store functions on an open
 * connection, and the commands run through an app. A value travels as JSON from a command through
 * the key check into a row of scope, key and value text, and back out when a scope is read. The
 * dictation hotkey is also mirrored in a live chord in the app state, which has to agree with its
 * row after good and failed writes alike. The store tests also plant rows with plain SQL, to see
 * how reads treat text that is not usable JSON.
 */
#include <gtest/gtest.h>

#include "db/settings_keys.hpp"
#include "db/settings_store.hpp"
#include "database_test_support.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;
using testing::run_command;

// `times` counts units, not bytes: two-byte "\xC3\xA9" taken 400 times gives 800 bytes.
std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(SettingsKeys, RulesOfSettingAndPreferenceKeys) {
  struct Case {
    std::string key;
    bool setting_ok;
    bool pref_ok;
  };
  // Setting keys stop at 200 characters and refuse spaces, quotes and non-ASCII letters.
  // Preference keys take those, stop at 400 characters however many bytes each needs (400
  // four-byte characters pass), and refuse control characters and the empty key.
  const Case cases[] = {
      {repeat("a", 200), true, true},
      {repeat("a", 201), false, true},
      {"", false, false},
      {"editor.fontSize", true, true},
      {"terminal.profiles[0]/name", true, true},
      {"user@host", true, true},
      {"$a-b_c", true, true},
      {"has space", false, true},
      {"caf\xC3\xA9", false, true},
      {"a\tb", false, false},
      {"a\x7F", false, false},
      {"a\xC2\x85", false, false},  // U+0085, a C1 control
      {"quote\"and\\", false, true},
      {repeat("\xC3\xA9", 400), false, true},  // 400 characters, 800 bytes
      {repeat("\xC3\xA9", 401), false, false},
      {repeat("\xF0\x9F\x98\x80", 400), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto setting = setting_key_check(c.key);
    EXPECT_EQ(setting.has_value(), c.setting_ok);
    if (!setting) {
      EXPECT_EQ(setting.error().kind(), ErrorKind::InvalidInput);
      // The setting message carries the key raw; the preference message, checked further down,
      // quotes and escapes it.
      EXPECT_EQ(setting.error().message(), "invalid input: invalid setting key: " + c.key);
    }
    EXPECT_EQ(pref_key_check(c.key).has_value(), c.pref_ok);
  }
  struct Quoted {
    std::string key;
    std::string message;
  };
  const Quoted quoted[] = {
      {"", R"(invalid input: invalid preference key: "")"},
      {"a\tb", R"(invalid input: invalid preference key: "a\tb")"},
      {"\"\x01\\\n", R"(invalid input: invalid preference key: "\"\u{1}\\\n")"},
      {"x\xC2\x9F" + repeat("y", 10), R"(invalid input: invalid preference key: "x\u{9f}yyyyyyyyyy")"},
      {std::string("nul\0", 4), R"(invalid input: invalid preference key: "nul\0")"},
  };
  // error() is read without a check, so a key added to this table must be one that is refused.
  for (const auto& q : quoted) EXPECT_EQ(pref_key_check(q.key).error().message(), q.message);
}

TEST(SettingsStore, ScopesReadWholeInByteOrderAndSkipBrokenRows) {
  TempFolder folder;
  auto connection = db_open(folder / "zuvo.db").value();
  ASSERT_TRUE(settings_write(connection, "user", "a", nlohmann::json{{"x", 1}}));
  ASSERT_TRUE(settings_write(connection, "user", "Z", 2.5));
  // A second write to the same scope and key replaces the row, even with a value of another JSON
  // type.
  ASSERT_TRUE(settings_write(connection, "user", "a", nlohmann::json("replaced")));
  ASSERT_TRUE(settings_write(connection, "prefs", "a", true));
  ASSERT_TRUE(settings_write(connection, "user", "gone", 1));
  // An absent value and a JSON null both delete the row; the count at the end of the test covers
  // the two keys.
  ASSERT_TRUE(settings_write(connection, "user", "gone", std::nullopt));
  ASSERT_TRUE(settings_write(connection, "user", "null-deletes", 1));
  ASSERT_TRUE(settings_write(connection, "user", "null-deletes", nlohmann::json(nullptr)));
  // Goes in by SQL because settings_write takes a JSON value, which could not leave this text in
  // the column.
  ASSERT_TRUE(connection.exec("INSERT INTO settings VALUES ('user', 'broken', 'not json', 1)"));

  auto user = settings_read_scope(connection, "user").value();
  // "Z" (0x5A) sorts before "a" (0x61) in byte order; an order that ignored case would put it
  // last. The broken row is left out without failing the read.
  EXPECT_EQ(user.dump(), R"({"Z":2.5,"a":"replaced"})");
  EXPECT_EQ(settings_read_scope(connection, "prefs").value().dump(), R"({"a":true})");
  EXPECT_EQ(settings_read_scope(connection, "window").value().dump(), "{}");
  // The column holds JSON text, so a string keeps its quotes there.
  EXPECT_EQ(testing::query_text(connection, "SELECT value FROM settings WHERE scope = 'user' AND key = 'a'"),
            "\"replaced\"");
  EXPECT_EQ(testing::query_int(connection, "SELECT count(*) FROM settings WHERE key IN ('gone', 'null-deletes')"), 0);
}

TEST(SettingsStore, RowNestedTooDeepIsLeftOutWithAWordAndKept) {
  TempFolder folder;
  auto connection = db_open(folder / "zuvo.db").value();
  ASSERT_TRUE(settings_write(connection, "prefs", "kept", 1));
  // 100,000 nested arrays, closed properly: the JSON is well formed and only its depth is over the
  // limit of 512.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  auto insert = connection.prepare("INSERT INTO settings VALUES ('prefs', 'deep', ?1, 1)").value();
  ASSERT_TRUE(insert.bind(1, deep).run());

  ::testing::internal::CaptureStderr();
  auto prefs = settings_read_scope(connection, "prefs");
  // The captured text is fetched before the ASSERT, which would otherwise leave the test with
  // stderr still captured.
  auto said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->dump(), R"({"kept":1})");
  EXPECT_NE(said.find("invalid input: prefs.deep is nested more than 512 levels deep"), std::string::npos) << said;
  // The row itself is untouched.
  EXPECT_EQ(testing::query_text(connection, "SELECT value FROM settings WHERE key = 'deep'"), deep);
}

TEST(SettingsCommands, UserSettingsPreferencesAndTheHotkeyChord) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  auto& state = *app->state();

  EXPECT_EQ(run_command(app, "settings_get_user", {}).value.dump(), "{}");
  EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "a"}, {"value", {1, 2}}}).ok);
  EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "Z"}, {"value", "z"}}).ok);
  EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "dropped"}, {"value", 1}}).ok);
  EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "dropped"}, {"value", nullptr}}).ok);
  // A missing value means delete, like null, and deleting a key that has no row still succeeds.
  EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "never-there"}}).ok);
  EXPECT_EQ(run_command(app, "settings_get_user", {}).value.dump(), R"({"Z":"z","a":[1,2]})");

  EXPECT_EQ(run_command(app, "prefs_get", {{"key", "never written"}}).value, nullptr);
  EXPECT_TRUE(run_command(app, "prefs_set", {{"key", "exthost.machineId"}, {"value", "m-1"}}).ok);
  EXPECT_EQ(run_command(app, "prefs_get", {{"key", "exthost.machineId"}}).value, "m-1");
  EXPECT_TRUE(run_command(app, "prefs_set", {{"key", "exthost.machineId"}}).ok);
  EXPECT_EQ(run_command(app, "prefs_get", {{"key", "exthost.machineId"}}).value, nullptr);
  // The connection is a temporary here and is given back at the end of the statement, before the
  // next command needs it. The unparsable row then reads as null, the same answer as for a key
  // without a row.
  ASSERT_TRUE(state.db->lock()->exec("INSERT INTO settings VALUES ('prefs', 'bad', '{', 1)"));
  EXPECT_EQ(run_command(app, "prefs_get", {{"key", "bad"}}).value, nullptr);

  struct ChordCase {
    nlohmann::json value;
    HotkeyChord chord;
  };
  // Order matters: "off" comes before each value that is not a known chord, so the fall back to
  // CtrlShiftWin is a visible change and not a leftover. "OFF" shows that names match by case,
  // while 3 and null stand for a wrong type and a deleted row.
  const ChordCase chords[] = {
      {"ctrl+win", HotkeyChord::CtrlWin},        {"off", HotkeyChord::Off},
      {"ctrl+shift+space", HotkeyChord::CtrlShiftSpace}, {"ctrl+shift+win", HotkeyChord::CtrlShiftWin},
      {"off", HotkeyChord::Off},                  {"OFF", HotkeyChord::CtrlShiftWin},
      {"off", HotkeyChord::Off},                  {3, HotkeyChord::CtrlShiftWin},
      {"off", HotkeyChord::Off},                  {nullptr, HotkeyChord::CtrlShiftWin},
  };
  for (const auto& c : chords) {
    // The command succeeds for unknown chord values too; only the live chord falls back.
    EXPECT_TRUE(run_command(app, "settings_set_user", {{"key", "voice.dictation.hotkey"}, {"value", c.value}}).ok);
    EXPECT_EQ(state.hotkey_chord.load(), c.chord) << c.value;
  }

  // A write that fails leaves the row and the live chord as they were.
  ASSERT_TRUE(run_command(app, "settings_set_user", {{"key", "voice.dictation.hotkey"}, {"value", "ctrl+win"}}).ok);
  // query_only makes SQLite refuse writes on this connection but still allow reads, so the last
  // check can read the row back.
  ASSERT_TRUE(state.db->lock()->exec("PRAGMA query_only = ON"));
  auto refused = run_command(app, "settings_set_user", {{"key", "voice.dictation.hotkey"}, {"value", "off"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value["kind"], "Db");
  EXPECT_EQ(state.hotkey_chord.load(), HotkeyChord::CtrlWin);
  EXPECT_EQ(run_command(app, "settings_get_user", {}).value["voice.dictation.hotkey"], "ctrl+win");
}

TEST(SettingsCommands, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  TempFolder folder;
  auto app = testing::app_with_database(folder / "zuvo.db");
  struct Case {
    const char* command;
    nlohmann::json args;
    nlohmann::json expected;
  };
  // Two shapes of error: a missing or mistyped argument answers with a plain string, while a key
  // that breaks the key rules answers with an object of kind and message.
  const auto invalid_key = [](const char* message) {
    return nlohmann::json{{"kind", "InvalidInput"}, {"message", message}};
  };
  // A null key counts as missing, not as a wrong type. The key is judged even when no value is
  // given, as in the empty key case, which would otherwise be a delete.
  const Case cases[] = {
      {"settings_set_user", {{"value", 1}},
       "invalid args `key` for command `settings_set_user`: command settings_set_user missing required key key"},
      {"settings_set_user", {{"key", 5}, {"value", 1}},
       "invalid args `key` for command `settings_set_user`: invalid type: integer `5`, expected a string"},
      {"settings_set_user", {{"key", "a b"}, {"value", 1}}, invalid_key("invalid input: invalid setting key: a b")},
      {"settings_set_user", {{"key", ""}}, invalid_key("invalid input: invalid setting key: ")},
      {"prefs_get", {{"key", nullptr}},
       "invalid args `key` for command `prefs_get`: command prefs_get missing required key key"},
      {"prefs_get", {{"key", {"a"}}}, "invalid args `key` for command `prefs_get`: invalid type: sequence, expected a string"},
      {"prefs_get", {{"key", ""}}, invalid_key("invalid input: invalid preference key: \"\"")},
      {"prefs_set", {{"key", true}, {"value", 1}},
       "invalid args `key` for command `prefs_set`: invalid type: boolean `true`, expected a string"},
      {"prefs_set", {{"key", "a\nb"}, {"value", 1}}, invalid_key("invalid input: invalid preference key: \"a\\nb\"")},
  };
  for (const auto& c : cases) {
    auto answer = run_command(app, c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << ' ' << c.args;
    EXPECT_EQ(nlohmann::json(answer.value), c.expected) << c.command << ' ' << c.args;
  }
  // Checked once after the loop, so it covers every refused write above.
  EXPECT_EQ(testing::query_int(*app->state()->db->lock(), "SELECT count(*) FROM settings"), 0);
}

}  // namespace
}  // namespace zuvo
