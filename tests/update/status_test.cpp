/*
 * Checks how an update's state is written as JSON and how the reported state is worked out.
 * update_status_now combines three things: whether the slice was configured, the status that
 * emit_changed stored in it, and the update mode kept in the database. The StatusNow tests set
 * these up by hand and compare the JSON of the result, so one text covers both the state and its
 * fields.
 */
#include <gtest/gtest.h>

#include "db/settings_store.hpp"
#include "update/update_mode.hpp"
#include "update/update_slice.hpp"
#include "update/update_test_support.hpp"

namespace zuvo::update {
namespace {

TEST(UpdateStatusJson, EachStateWritesItsFieldsInOrderWithNulls) {
  struct Case {
    UpdateStatus status;
    const char* json;
  };
  // Missing optional values are written as null, not left out, and notes keep their spaces and
  // newline; the comparison of dumped text also fixes the order of the fields.
  const Case cases[] = {
      {UpdateStatus::off(kOffSetting), R"({"state":"off","why":"setting"})"},
      {UpdateStatus::off(kOffBuild), R"({"state":"off","why":"build"})"},
      {UpdateStatus::idle(), R"({"state":"idle"})"},
      {UpdateStatus::checking(), R"({"state":"checking"})"},
      {UpdateStatus::up_to_date(1700000000123), R"({"state":"upToDate","checkedMs":1700000000123})"},
      {UpdateStatus::downloading("1.2.3", 0, std::nullopt),
       R"({"state":"downloading","version":"1.2.3","received":0,"total":null})"},
      {UpdateStatus::downloading("1.2.3", 10, 99), R"({"state":"downloading","version":"1.2.3","received":10,"total":99})"},
      {UpdateStatus::ready("1.2.3", std::nullopt), R"({"state":"ready","version":"1.2.3","notes":null})"},
      {UpdateStatus::ready("1.2.3", " fixes\n"), R"({"state":"ready","version":"1.2.3","notes":" fixes\n"})"},
      {UpdateStatus::failed("no"), R"({"state":"failed","message":"no"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(write_update_status(c.status).dump(), c.json);
}

// Only the strings `none` and `manual` in exactly this spelling count. Everything else, such as
// `None`, true or an array holding `none`, falls back to Automatic.
TEST(UpdateMode, OnlyTheExactLowerCaseTextsSwitchAutomaticOff) {
  struct Case {
    std::optional<nlohmann::json> value;
    UpdateMode mode;
  };
  const Case cases[] = {
      {std::nullopt, UpdateMode::Automatic},  {nlohmann::json("none"), UpdateMode::Off},
      {nlohmann::json("manual"), UpdateMode::Manual}, {nlohmann::json("Manual"), UpdateMode::Automatic},
      {nlohmann::json("None"), UpdateMode::Automatic}, {nlohmann::json(true), UpdateMode::Automatic},
      {nlohmann::json("default"), UpdateMode::Automatic}, {nlohmann::json::array({"none"}), UpdateMode::Automatic},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update_mode_from_setting(c.value ? &*c.value : nullptr), c.mode) << (c.value ? c.value->dump() : "absent");
  }
}

class StatusNow : public ::testing::Test {
 protected:
  void set_mode(const char* mode) {
    // The cases of a test share one database, so a null mode is written too, as nullopt, and the
    // mode of the case before does not linger.
    std::optional<nlohmann::json> value;
    if (mode) value = nlohmann::json(mode);
    // The lock is a temporary that ends with this statement, so it is free again when
    // update_status_now uses the database.
    ASSERT_TRUE(settings_write(*database->lock(), "user", kUpdateModeKey, value));
  }
  std::shared_ptr<db::Database> database = testing::migrated_database();
};

TEST_F(StatusNow, StoredStatusAndModeDecideTheReport) {
  struct Case {
    const char* mode;
    std::optional<UpdateStatus> stored;
    const char* json;
  };
  // With mode `none`, a running check, a download or a ready update still shows; a finished check,
  // a failure or nothing stored reads as off. So `none` with upToDate gives off, while `Manual`,
  // which is no known mode, shows it.
  const Case cases[] = {
      {nullptr, std::nullopt, R"({"state":"idle"})"},
      {"none", std::nullopt, R"({"state":"off","why":"setting"})"},
      {"manual", std::nullopt, R"({"state":"idle"})"},
      {"none", UpdateStatus::checking(), R"({"state":"checking"})"},
      {"none", UpdateStatus::downloading("2.0.0", 5, std::nullopt),
       R"({"state":"downloading","version":"2.0.0","received":5,"total":null})"},
      {"none", UpdateStatus::ready("2.0.0", std::nullopt), R"({"state":"ready","version":"2.0.0","notes":null})"},
      {"none", UpdateStatus::up_to_date(7), R"({"state":"off","why":"setting"})"},
      {"none", UpdateStatus::failed("x"), R"({"state":"off","why":"setting"})"},
      {"Manual", UpdateStatus::up_to_date(7), R"({"state":"upToDate","checkedMs":7})"},
      {nullptr, UpdateStatus::failed("x"), R"({"state":"failed","message":"x"})"},
  };
  for (const auto& c : cases) {
    UpdateSlice slice;
    // An unconfigured slice reports off for the build whatever is stored, so each case needs a
    // configuration.
    slice.configure(UpdaterConfig{.endpoint = "https://example.invalid/latest.json"}, nullptr);
    if (c.stored) slice.emit_changed(*c.stored);
    set_mode(c.mode);
    EXPECT_EQ(write_update_status(update_status_now(slice, *database)).dump(), c.json)
        << (c.mode ? c.mode : "absent");
  }
}

TEST_F(StatusNow, ACopyWithoutUpdaterConfigurationIsOffBuildWhateverIsStored) {
  UpdateSlice slice;
  slice.emit_changed(UpdateStatus::checking());
  EXPECT_EQ(write_update_status(update_status_now(slice, *database)).dump(), R"({"state":"off","why":"build"})");
}

TEST_F(StatusNow, EmitStoresThenBroadcastsTheStatusJson) {
  std::vector<std::string> sent;
  UpdateSlice slice;
  slice.configure(UpdaterConfig{}, [&](const nlohmann::ordered_json& status) {
    // The status is stored before the broadcast.
    EXPECT_EQ(slice.stored_status()->state, UpdateState::Checking);
    sent.push_back(status.dump());
  });
  slice.emit_changed(UpdateStatus::checking());
  EXPECT_EQ(sent, std::vector<std::string>{R"({"state":"checking"})"});
}

}  // namespace
}  // namespace zuvo::update
