/*
 * Gathers the dictation settings from the user's stored settings, the environment, the credential
 * store, the dictionary file and Tazuli's settings file. read_dictation_settings() fetches the
 * stored values and the key, and settings_from_sources() checks and merges them. A missing or
 * unusable value becomes a default or an absent option, so reading settings has no error result;
 * writing the dictionary does report its errors.
 */
#include "dictation/settings.hpp"

#include <cstdlib>
#include <fstream>

#include "common/json_depth.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "db/credentials.hpp"
#include "db/settings_store.hpp"
#include "db/sqlite.hpp"

namespace zuvo::dictation {

namespace {

// Returns nothing both for a file that cannot be read and for one that is not valid UTF-8; callers
// cannot tell the two apart.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Parses a hand-edited JSON file after dropping its leading byte-order marks.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path) {
  auto text = read_utf8_file(path);
  if (!text) return std::nullopt;
  // `body` is a view into `text`, which therefore has to live until the parsing is done.
  std::string_view body = without_leading_boms(*text);
  auto parsed = json_parse_bounded(body);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

// Maps what is heard to what is written. The user's dictionary can replace an entry by repeating
// its key, but cannot remove one, because blank written forms are skipped when the file is parsed.
Corrections builtin_corrections() {
  return {
      {"zuvo forge", "ZUVOFORGE"},   {"zoo vo forge", "ZUVOFORGE"}, {"zuvo ford", "ZUVOFORGE"},
      {"zuvoforge", "ZUVOFORGE"},    {"ta zuli", "Tazuli"},         {"tazooly", "Tazuli"},
      {"tazuly", "Tazuli"},          {"wispr flow", "Wispr Flow"},
  };
}

// A missing key, a value that is not a string and a blank string all count as not set.
std::optional<std::string> setting_text(const nlohmann::json& user_settings, std::string_view key) {
  if (!user_settings.is_object()) return std::nullopt;
  auto found = user_settings.find(std::string(key));
  if (found == user_settings.end() || !found->is_string()) return std::nullopt;
  std::string text = trimmed_text(found->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return text;
}

// Accepts two or three ASCII letters and lowers them: "DE" becomes "de", while "en-US" fails on
// its length and "d1" on its digit. The letters are compared directly, so the process locale plays
// no part.
std::optional<std::string> normalised_language(const std::optional<std::string>& value) {
  if (!value || value->size() < 2 || value->size() > 3) return std::nullopt;
  std::string code;
  for (char c : *value) {
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower < 'a' || lower > 'z') return std::nullopt;
    code += lower;
  }
  return code;
}

// Flags are on by default, and only a JSON false turns one off; null, 0 or the string "false"
// leaves it on.
bool setting_flag(const nlohmann::json& user_settings, std::string_view key) {
  if (!user_settings.is_object()) return true;
  auto found = user_settings.find(std::string(key));
  return !(found != user_settings.end() && found->is_boolean() && !found->get<bool>());
}

std::string stt_url_from_environment() {
  const char* value = std::getenv("ZUVO_STT_URL");
  // The test ignores white space but the value is returned as it stands, untrimmed.
  if (value && is_valid_utf8(value) && !is_blank(value)) return value;
  return kDefaultSttUrl;
}

// Treats an unreadable or malformed file as an empty dictionary. Callers that must tell the two
// apart use parse_dictionary_file().
Corrections read_dictionary_file(const std::filesystem::path& path) {
  return parse_dictionary_file(path).value_or(Corrections{});
}

std::optional<Corrections> parse_dictionary_file(const std::filesystem::path& path) {
  auto json = read_json_file(path);
  if (!json || !json->is_object()) return std::nullopt;
  Corrections entries;
  // nlohmann's object keeps its members in byte order of their names, so a later duplicate of a
  // trimmed name is the one with the larger untrimmed name.
  for (const auto& [name, value] : json->items()) {
    // One unusable entry is skipped without giving up the rest of the file.
    if (!value.is_string()) continue;
    std::string heard = trimmed_text(name);
    std::string written = trimmed_text(value.get_ref<const std::string&>());
    if (heard.empty() || written.empty()) continue;
    // With both " Foo" and "Foo" in the file, the space sorts first, so the value of "Foo" is the
    // one kept.
    entries[std::move(heard)] = std::move(written);
  }
  return entries;
}

// Writes one entry per line so the file stays easy to edit by hand, creating its folder when
// needed.
std::expected<void, std::string> write_dictionary_file(const std::filesystem::path& path,
                                                       const Corrections& entries) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(error.message());
  std::string text = "{";
  bool first = true;
  for (const auto& [heard, written] : entries) {
    text += first ? "\n  " : ",\n  ";
    first = false;
    // Dumping through the library quotes and escapes the text. The replace handler turns invalid
    // UTF-8 into U+FFFD, where the default handler would throw.
    text += nlohmann::json(heard).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    text += ": ";
    text += nlohmann::json(written).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  // An empty dictionary is written as "{}" on a single line.
  text += entries.empty() ? "}\n" : "\n}\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(std::string("the file could not be opened for writing"));
  out << text;
  // Closing flushes the buffered text, so a write that fails only then still shows in the check
  // below.
  out.close();
  if (!out) return std::unexpected(std::string("the file could not be written"));
  return {};
}

std::filesystem::path dictionary_path(const std::filesystem::path& data_folder) {
  return data_folder / "voice" / "dictionary.json";
}

std::optional<std::filesystem::path> tazuli_dir() {
  const char* value = std::getenv("ZUVO_TAZULI_DIR");
  // A variable that is set but empty counts as not set.
  if (value && *value) return std::filesystem::path(value);
  return std::nullopt;
}

std::optional<std::string> read_tazuli_settings(std::string_view member) {
  auto folder = tazuli_dir();
  if (!folder) return std::nullopt;
  auto json = read_json_file(*folder / "settings.json");
  if (!json || !json->is_object()) return std::nullopt;
  return setting_text(*json, member);
}

std::optional<std::string> read_stt_key() {
  // Two layers are checked: the read itself may fail, or it may succeed and find no stored key.
  // Both give no key.
  auto stored = credential_read(kSttKeyName);
  if (!stored || !*stored) return std::nullopt;
  std::string key = trimmed_text(**stored);
  if (key.empty()) return std::nullopt;
  return key;
}

DictationSettings settings_from_sources(const nlohmann::json& user_settings, std::optional<std::string> api_key,
                                        const std::filesystem::path& data_folder) {
  DictationSettings settings;
  settings.api_key = std::move(api_key);
  settings.stt_url = stt_url_from_environment();
  // A stored " DE " is trimmed to "DE" and then lowered to "de"; an unusable code leaves the
  // language unset.
  settings.language = normalised_language(setting_text(user_settings, "voice.dictation.language"));
  settings.clean_fillers = setting_flag(user_settings, "voice.dictation.cleanFillers");
  settings.punctuate = setting_flag(user_settings, "voice.dictation.punctuate");
  settings.duck_audio = setting_flag(user_settings, "voice.dictation.duckAudio");
  settings.microphone = setting_text(user_settings, "voice.dictation.microphone");
  // The Tazuli file is read only when the user has chosen no microphone here.
  if (!settings.microphone) settings.microphone = read_tazuli_settings("mic_device_name");
  settings.corrections = builtin_corrections();
  // The file's entries are applied after the built-in ones, so they win where the keys are the
  // same.
  for (auto& [heard, written] : read_dictionary_file(dictionary_path(data_folder))) {
    settings.corrections[heard] = std::move(written);
  }
  return settings;
}

DictationSettings read_dictation_settings(db::Database& database, const std::filesystem::path& data_folder) {
  nlohmann::json user_settings = nlohmann::json::object();
  {
    auto scope = settings_read_scope(*database.lock(), "user");
    // If the read fails the empty object stays: the flags are then on and the text settings
    // absent.
    if (scope) user_settings = std::move(*scope);
  }
  return settings_from_sources(user_settings, read_stt_key(), data_folder);
}

}  // namespace zuvo::dictation
