// Settings: small JSON values in the table `settings` by scope ("user", "prefs", "window") and key.
// The only way native code reads or writes them; callers hold the database lock.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo {

// The whole scope as an object, keys in ascending byte order. A row whose value is not valid JSON
// is left out, and so is one nested more than kJsonDepthMax deep (with a line on standard error). Native readers take a failed read as an empty object, so their defaults apply.
Result<nlohmann::json> settings_read_scope(db::Connection& connection, std::string_view scope);

// Stores `value` as compact JSON, or deletes the key when there is no value (or it is null, which
// is never stored).
Status settings_write(db::Connection& connection, std::string_view scope, std::string_view key,
                      const std::optional<nlohmann::json>& value);

}  // namespace zuvo
