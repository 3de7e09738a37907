// JSON text of a value, byte for byte what nlohmann's dump gives (compact, UTF-8 kept, invalid UTF-8
// replaced), but written in one pass into the caller's string. Event payloads and command answers
// are mostly long strings of plain text, which nlohmann escapes one byte at a time through its UTF-8
// decoder; here runs of bytes that need no escape are found eight at a time and copied whole.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace zuvo::bridge {

void append_json(std::string& out, const nlohmann::json& value);
void append_json(std::string& out, const nlohmann::ordered_json& value);

}  // namespace zuvo::bridge
