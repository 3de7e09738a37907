// What one take needs from outside the engine, read afresh when it begins: the endpoint and key,
// the language, the microphone, the corrections and the clean-up switches.
#pragma once

#include <filesystem>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dictation/clean_up.hpp"

namespace zuvo::db {
class Database;
}

namespace zuvo::dictation {

inline constexpr const char* kSttKeyName = "voice/groq-api-key";
inline constexpr const char* kDefaultSttUrl = "https://api.groq.com/openai/v1/audio/transcriptions";
inline constexpr const char* kSttKeyConsole = "https://console.groq.com/keys";

struct DictationSettings {
  std::string stt_url = kDefaultSttUrl;
  std::optional<std::string> api_key;
  std::optional<std::string> language;
  std::optional<std::string> microphone;
  Corrections corrections;
  bool clean_fillers = true;
  bool punctuate = true;
  bool duck_audio = true;

  CleanUpOptions clean_up() const { return {clean_fillers, punctuate}; }
};

// The eight fixed repairs of names speech recognition mishears; a new dictionary starts with them.
Corrections builtin_corrections();

// A setting's string value trimmed of Unicode white space; none for another type or a blank text.
std::optional<std::string> setting_text(const nlohmann::json& user_settings, std::string_view key);
// A two- or three-letter code a-z (ASCII capitals lowered); anything else ("auto" too) is none.
std::optional<std::string> normalised_language(const std::optional<std::string>& value);
// False only when the stored value is the JSON boolean false.
bool setting_flag(const nlohmann::json& user_settings, std::string_view key);
// ZUVO_STT_URL unchanged when it holds more than white space, else the default address.
std::string stt_url_from_environment();

// The dictionary file's members trimmed, blank or non-string ones skipped; a missing, unreadable,
// malformed or too deeply nested file gives no entries.
Corrections read_dictionary_file(const std::filesystem::path& path);
// The same reading, but none when the file is missing or is not a readable JSON object.
std::optional<Corrections> parse_dictionary_file(const std::filesystem::path& path);
// Sorted members, two-space indent, LF line ends and a final LF; creates the parent folders.
std::expected<void, std::string> write_dictionary_file(const std::filesystem::path& path,
                                                       const Corrections& entries);
std::filesystem::path dictionary_path(const std::filesystem::path& data_folder);

// ZUVO_TAZULI_DIR when set and not empty; the other program's folder is known by nothing else.
std::optional<std::filesystem::path> tazuli_dir();
// A member of the other program's settings.json, trimmed; none when missing, blank or unreadable.
std::optional<std::string> read_tazuli_settings(std::string_view member);

// The stored key trimmed; none when missing, blank or unreadable.
std::optional<std::string> read_stt_key();

// Builds the record from the user settings (an object; anything else counts as empty), the key,
// the dictionary file and the other program's microphone.
DictationSettings settings_from_sources(const nlohmann::json& user_settings, std::optional<std::string> api_key,
                                        const std::filesystem::path& data_folder);
// The whole read: the user settings under the database lock, then the key and the files.
DictationSettings read_dictation_settings(db::Database& database, const std::filesystem::path& data_folder);

}  // namespace zuvo::dictation
