// settings_get_user, settings_set_user, prefs_get, prefs_set: the front end's road to the "user"
// and "prefs" scopes. Key rules are checked before the database is touched.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/settings_keys.hpp"
#include "db/settings_store.hpp"

namespace zuvo::commands {

namespace {

constexpr std::string_view kUserScope = "user";
constexpr std::string_view kPrefsScope = "prefs";

Reply settings_get_user(CommandContext& ctx) {
  auto& state = ctx.state();
  // The lock is a temporary, so it is held for the read and released before the scope is converted
  // to the answer.
  auto scope = settings_read_scope(*state.db->lock(), kUserScope);
  return reply(scope);
}

Reply settings_set_user(CommandContext& ctx) {
  auto key = ctx.arg<std::string>("key");
  auto value = ctx.optional_arg<nlohmann::json>("value");
  auto& state = ctx.state();
  TRY(setting_key_check(key));
  TRY(settings_write(*state.db->lock(), kUserScope, key, value));
  // The hotkey is also held in the running state, so it has to follow the stored setting. This
  // comes after the write, so a failed write leaves the current chord as it was. An absent value
  // is passed as a null pointer.
  if (key == kHotkeySettingKey) state.hotkey_chord = hotkey_chord_from_setting(value ? &*value : nullptr);
  return Reply::success();
}

Reply prefs_get(CommandContext& ctx) {
  auto key = ctx.arg<std::string>("key");
  auto& state = ctx.state();
  TRY(pref_key_check(key));
  auto scope = TRY(settings_read_scope(*state.db->lock(), kPrefsScope));
  auto found = scope.find(key);
  // A key that was never set answers null and not an error, so the caller can't tell it from a key
  // stored as null.
  return Reply::success(found == scope.end() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(*found));
}

Reply prefs_set(CommandContext& ctx) {
  auto key = ctx.arg<std::string>("key");
  auto value = ctx.optional_arg<nlohmann::json>("value");
  auto& state = ctx.state();
  // Preferences have a key check of their own, separate from the one for user settings, and it
  // returns before the lock is taken.
  TRY(pref_key_check(key));
  return reply(settings_write(*state.db->lock(), kPrefsScope, key, value));
}

constexpr Binding kSettingsBindings[] = {
    {"settings_get_user", settings_get_user},
    {"settings_set_user", settings_set_user},
    {"prefs_get", prefs_get},
    {"prefs_set", prefs_set},
};

}  // namespace

std::span<const Binding> settings_commands() { return kSettingsBindings; }

}  // namespace zuvo::commands
