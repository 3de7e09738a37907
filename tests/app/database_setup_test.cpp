/*
 * Runs the app's `setup` against a real database in a temporary folder, which it finds through
 * `ZUVO_DATA_DIR`. One test saves settings and an unfinished agent run first, then looks for them
 * in the state that setup built; the other gives it a file that is no database and answers the
 * dialog through `ZUVO_TEST_DIALOG_ANSWER`. The variables must be set before `setup` is called.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/startup.hpp"
#include "db/database_test_support.hpp"
#include "db/settings_store.hpp"

namespace zuvo {
namespace {

using testing::TempFolder;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied, since `setenv` may invalidate the pointer from `getenv`. A variable
    // that was not set leaves `old_` without a value and is unset again, while one set to empty
    // text gets that text back.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DatabaseSetup, StartUpOpensRepairsAndReadsTheSavedState) {
  TempFolder folder;
  {
    auto connection = db_open(folder / "zuvo.db").value();
    ASSERT_TRUE(settings_write(connection, "window", "bounds", nlohmann::json::parse("[10, 20, 1000, 700, false]")));
    ASSERT_TRUE(settings_write(connection, "user", "voice.dictation.hotkey", "ctrl+shift+space"));
    // The run is inserted without an end; setup must close it with the reason `app closed`.
    ASSERT_TRUE(connection.exec(
        "INSERT INTO agent_profiles (id, name, engine, created_ms, updated_ms) VALUES (1, 'Ada', 'claude', 1, 1);"
        "INSERT INTO agent_runs (profile_id, engine, cwd, started_ms) VALUES (1, 'claude', '/w', 1);"));
  }
  ScopedEnv data_dir("ZUVO_DATA_DIR", folder.path().c_str());
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto started = setup(app, StartArgs{});
  ASSERT_TRUE(started);
  auto state = app->state();
  ASSERT_TRUE(state && state->db);
  EXPECT_EQ(state->window.bounds, (window::WindowBounds{10, 20, 1000, 700, false}));
  EXPECT_EQ(state->hotkey_chord.load(), HotkeyChord::CtrlShiftSpace);
  EXPECT_EQ(testing::query_text(*state->db->lock(), "SELECT end_reason FROM agent_runs"), "app closed");
}

TEST(DatabaseSetup, UnusableDatabaseEndsStartUpWithCodeOneUnlessTheUserAgrees) {
  TempFolder folder;
  testing::write_file(folder / "zuvo.db", std::string(8192, 'x'));
  ScopedEnv data_dir("ZUVO_DATA_DIR", folder.path().c_str());
  {
    ScopedEnv answer("ZUVO_TEST_DIALOG_ANSWER", "no");
    auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
    auto started = setup(app, StartArgs{});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, 1);
    EXPECT_FALSE(app->state()) << "nothing was registered";
    EXPECT_EQ(testing::file_bytes(folder / "zuvo.db"), std::string(8192, 'x'));
  }
  // The first app and its `no` are gone with the block above, so setup starts over on the same
  // untouched file.
  ScopedEnv answer("ZUVO_TEST_DIALOG_ANSWER", "yes");
  auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
  auto started = setup(app, StartArgs{});
  ASSERT_TRUE(started);
  EXPECT_EQ(testing::query_text(*app->state()->db->lock(), "SELECT action FROM audit_log"), "db.recreate");
}

}  // namespace
}  // namespace zuvo
