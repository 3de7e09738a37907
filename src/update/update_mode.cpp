/*
 * Turns the stored setting into a mode; whatever cannot be read as one of the two known words,
 * from a failed read to a non-string value, ends as automatic.
 */
#include "update/update_mode.hpp"

#include "db/settings_store.hpp"

namespace zuvo::update {

UpdateMode update_mode_from_setting(const nlohmann::json* value) {
  if (value && value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    if (text == "none") return UpdateMode::Off;
    if (text == "manual") return UpdateMode::Manual;
  }
  return UpdateMode::Automatic;
}

UpdateMode update_mode(db::Database& database) {
  auto scope = settings_read_scope(*database.lock(), "user");
  if (!scope || !scope->is_object()) return UpdateMode::Automatic;
  auto found = scope->find(kUpdateModeKey);
  // The pointer leads into `scope`, so it may be used only while `scope` lives.
  return update_mode_from_setting(found == scope->end() ? nullptr : &*found);
}

}  // namespace zuvo::update
