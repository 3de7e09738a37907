// The preamble: the enabled memory of a folder, a teammate and a mission as one text within a
// budget of characters, for an agent at its start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::memory {

struct MemoryPreamble {
  std::optional<std::string> text;  // none when no entry was written
  std::vector<std::int64_t> ids;    // the entries written, in the order they stand in the text
  std::uint32_t left_out = 0;       // enabled entries that did not fit
};

// {text, ids, leftOut}.
void to_json(nlohmann::ordered_json& out, const MemoryPreamble& preamble);

// The caller holds the database lock. Unknown teammates and missions simply have no entries. The
// header alone takes 240 characters and 120 are kept back, so a budget below 381 writes nothing.
Result<MemoryPreamble> memory_preamble(db::Connection& connection, const std::optional<std::string>& folder,
                                       std::optional<std::int64_t> profile_id,
                                       const std::optional<std::string>& mission_id, std::uint32_t budget);

}  // namespace zuvo::memory
