/*
 * Checks how dictation settings are read from a JSON object, environment variables and files on
 * disk, and how they are merged. The first tests give single readers odd input, such as wrong
 * types, blanks or broken JSON, and expect a default or empty result instead of an error. The
 * dictionary tests write files and read them back. The merge test then passes user settings, a key
 * and a data folder to settings_from_sources, which also takes in another program's settings file
 * and the dictionary. Files live in temporary folders, and variables are set by scoped objects
 * that must stay alive while the reader runs.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "dictation/settings.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

using nlohmann::json;

// Binary mode keeps each byte as written, so the writer's line feeds can be compared exactly.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DictationSettingsReaders, LanguageIsATwoOrThreeLetterCode) {
  struct Case {
    json value;
    std::optional<std::string> language;
  };
  // Text is trimmed and put in lower case, so " de " and "EN" pass. The last case is three bytes
  // long in UTF-8 but only two characters, so counting bytes is not enough: the letters must be
  // plain a to z.
  for (const Case& c : {Case{"auto", std::nullopt}, Case{"", std::nullopt}, Case{"e", std::nullopt},
                        Case{"en-US", std::nullopt}, Case{"engl", std::nullopt}, Case{7, std::nullopt},
                        Case{"EN", "en"}, Case{" de ", "de"}, Case{"eng", "eng"}, Case{"\u00E9n", std::nullopt}}) {
    json user = {{"voice.dictation.language", c.value}};
    EXPECT_EQ(normalised_language(setting_text(user, "voice.dictation.language")), c.language) << c.value.dump();
  }
}

TEST(DictationSettingsReaders, FlagsAreFalseOnlyForTheBooleanFalse) {
  for (const char* key : {"voice.dictation.cleanFillers", "voice.dictation.punctuate", "voice.dictation.duckAudio"}) {
    EXPECT_FALSE(setting_flag(json{{key, false}}, key));
    // Values that other languages treat as false, such as 0, null or the text "false", leave the
    // flag on. So do a missing key and settings that are not an object, as checked below.
    for (json value : {json(true), json("false"), json(0), json(nullptr)}) {
      EXPECT_TRUE(setting_flag(json{{key, value}}, key)) << value.dump();
    }
    EXPECT_TRUE(setting_flag(json::object(), key));
    EXPECT_TRUE(setting_flag(json::array(), key));
  }
}

TEST(DictationSettingsReaders, TheSttAddressComesFromTheEnvironment) {
  {
    // A blank value counts as unset and gives the default. The block ends this variable before the
    // next one is set.
    testing::ScopedEnvVar url("ZUVO_STT_URL", "   ");
    EXPECT_EQ(stt_url_from_environment(), kDefaultSttUrl);
  }
  // An address that is not blank comes back untouched, with its outer spaces.
  testing::ScopedEnvVar url("ZUVO_STT_URL", " http://127.0.0.1:1/x ");
  EXPECT_EQ(stt_url_from_environment(), " http://127.0.0.1:1/x ");
}

TEST(DictationSettingsReaders, TheDictionaryReaderIsTolerant) {
  testing::TempFolder folder;
  auto path = folder.path() / "dictionary.json";
  // The nesting makes the reader refuse the whole file: the valid member "b" beside it is lost
  // too. The same goes for the bad byte in the last case.
  std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    const char* name;
    std::string text;
    Corrections entries;
  };
  std::vector<Case> cases = {
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": \"A\"}", {{"a", "A"}}},
      {"an array", "[\"a\"]", {}},
      {"bad JSON", "{\"a\": ", {}},
      {"nothing", "", {}},
      {"600 levels deep", "{\"a\": " + deep + ", \"b\": \"B\"}", {}},
      {"blank and non-string members", R"({"n": 1, "e": "", "s": "  ", "   ": "x", " k ": " v "})", {{"k", "v"}}},
      {"the later of two trimmed names", R"({"k": "first", "k ": "second"})", {{"k", "second"}}},
      {"not UTF-8", "{\"a\": \"\xff\"}", {}},
  };
  for (const auto& c : cases) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the read. Truncating keeps a longer earlier case from leaving its tail behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(read_dictionary_file(path), c.entries) << c.name;
  }
  EXPECT_TRUE(read_dictionary_file(folder.path() / "missing.json").empty());
}

TEST(DictationSettingsReaders, TheDictionaryWriterSortsIndentsAndEndsWithALineFeed) {
  testing::TempFolder folder;
  auto path = folder.path() / "voice" / "dictionary.json";
  // The "voice" folder does not exist yet, so the writer has to create it.
  ASSERT_TRUE(write_dictionary_file(path, {{"zeta", "Z\"q\""}, {"alpha", "\u010Cevap"}}));
  EXPECT_EQ(file_text(path), "{\n  \"alpha\": \"\u010Cevap\",\n  \"zeta\": \"Z\\\"q\\\"\"\n}\n");
  ASSERT_TRUE(write_dictionary_file(path, {}));
  EXPECT_EQ(file_text(path), "{}\n");
  ASSERT_TRUE(write_dictionary_file(path, builtin_corrections()));
  EXPECT_EQ(read_dictionary_file(path), builtin_corrections());
}

TEST(DictationSettingsReaders, TheRecordLaysTheUserDictionaryOverTheBuiltIns) {
  testing::TempFolder data;
  testing::TempFolder tazuli;
  testing::ScopedEnvVar dir("ZUVO_TAZULI_DIR", tazuli.path().c_str());
  std::ofstream(tazuli.path() / "settings.json") << "\xEF\xBB\xBF{\"mic_device_name\": \" Headset \"}";
  // The two names differ only in case and must stay separate entries, each with its own
  // replacement.
  ASSERT_TRUE(write_dictionary_file(dictionary_path(data.path()), {{"zuvo forge", "ZuvoForge"}, {"Zuvo Forge", "Z"}}));

  // The blank microphone counts as not set, so the name comes from the other program's file, read
  // past its byte-order mark and trimmed.
  auto settings = settings_from_sources(json{{"voice.dictation.microphone", "  "}}, "gsk", data.path());
  EXPECT_EQ(settings.microphone, "Headset");
  EXPECT_EQ(settings.corrections.size(), 9u);
  EXPECT_EQ(settings.corrections.at("zuvo forge"), "ZuvoForge");
  EXPECT_EQ(settings.corrections.at("Zuvo Forge"), "Z");
  EXPECT_EQ(settings.corrections.at("tazooly"), "Tazuli");

  // That file is still there, but a microphone in the user's own settings wins over it.
  // Punctuation is not mentioned and stays on.
  settings = settings_from_sources(json{{"voice.dictation.microphone", " USB Mic "},
                                        {"voice.dictation.duckAudio", false},
                                        {"voice.dictation.language", "HR"}},
                                   std::nullopt, data.path());
  EXPECT_EQ(settings.microphone, "USB Mic");
  EXPECT_FALSE(settings.duck_audio);
  EXPECT_TRUE(settings.punctuate);
  EXPECT_EQ(settings.language, "hr");
  EXPECT_FALSE(settings.api_key);
}

TEST(DictationSettingsReaders, WithoutTheFolderVariableTheOtherProgramIsNotConsulted) {
  testing::ScopedEnvVar dir("ZUVO_TAZULI_DIR", "");
  // Set to show that this variable is not used as another way to find the folder.
  testing::ScopedEnvVar appdata("LOCALAPPDATA", "/tmp");
  EXPECT_FALSE(tazuli_dir());
  EXPECT_FALSE(read_tazuli_settings("mic_device_name"));
}

}  // namespace
}  // namespace zuvo::dictation
