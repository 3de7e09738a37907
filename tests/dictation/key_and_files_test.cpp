/*
 * Checks how the speech key and the dictionary are stored, how both are imported from another
 * program's folder, and how that program is recognised among running processes. A key is checked
 * and then kept in the session keyring under a prefix of the test's own; the dictionary is a JSON
 * file in a temporary data folder. An import reads the folder named by an environment variable,
 * adds new words and leaves existing ones alone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "db/credentials.hpp"
#include "dictation/other_program.hpp"
#include "dictation/settings.hpp"
#include "dictation/stt_key.hpp"
#include "dictation/user_files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::dictation {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SttKeyCheck, RefusesWhiteSpaceAndControlsInsideAndTrimsTheEnds) {
  struct Case {
    const char* key;
    std::optional<std::string> stored;  // none: removed
    bool refused;
  };
  // Ends are trimmed first, so a blank key means removal, not refusal. U+00A0, U+3000 and U+0085
  // take several bytes in UTF-8, so a byte-wise test for ASCII spaces would miss them. The \x01
  // literal is split because the hex escape would otherwise take in the letters after it.
  for (const Case& c : {Case{"  gsk_abc \t", "gsk_abc", false}, Case{"", std::nullopt, false},
                        Case{"   ", std::nullopt, false}, Case{"gsk abc", std::nullopt, true},
                        Case{"gsk\tabc", std::nullopt, true}, Case{"gsk\u00A0abc", std::nullopt, true},
                        Case{"gsk\r\nabc", std::nullopt, true}, Case{"gsk\u3000abc", std::nullopt, true},
                        Case{"gsk\x01" "abc", std::nullopt, true}, Case{"gsk\u0085abc", std::nullopt, true}}) {
    auto checked = checked_stt_key(c.key);
    if (c.refused) {
      ASSERT_FALSE(checked) << c.key;
      EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(checked.error().detail(), "an API key has no spaces");
    } else {
      ASSERT_TRUE(checked) << c.key;
      EXPECT_EQ(*checked, c.stored) << c.key;
    }
  }
}

class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no D-Bus session bus";
    // The process id and test name keep parallel runs apart and away from a key stored under the
    // normal name.
    prefix_.emplace("ZUVO_CREDENTIAL_PREFIX",
                    ("zuvo-test-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name())
                        .c_str());
  }
  void TearDown() override {
    // gtest runs TearDown after a skipped SetUp too. Without the prefix the delete would hit the
    // user's own key, so it depends on prefix_ being set.
    if (prefix_) (void)credential_delete(kSttKeyName);
  }
  std::optional<testing::ScopedEnvVar> prefix_;
};

TEST_F(KeyringTest, SettingTheKeyStoresReplacesAndRemovesIt) {
  ASSERT_TRUE(set_stt_key(" gsk_one "));
  EXPECT_EQ(read_stt_key(), "gsk_one");
  auto refused = set_stt_key("gsk two");
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_stt_key(), "gsk_one");  // a refused key never replaces the stored one
  ASSERT_TRUE(set_stt_key(std::nullopt));
  EXPECT_EQ(read_stt_key(), std::nullopt);
  ASSERT_TRUE(set_stt_key("  "));  // removing what is not there
  // Stores blanks directly, without the check in set_stt_key; reading them back still reports no
  // key.
  ASSERT_TRUE(credential_save(kSttKeyName, "   "));
  EXPECT_EQ(read_stt_key(), std::nullopt);
}

TEST_F(KeyringTest, ImportTakesTheOtherProgramsKeyAndNewWords) {
  testing::TempFolder data;
  testing::TempFolder tazuli;
  testing::ScopedEnvVar dir("ZUVO_TAZULI_DIR", tazuli.path().c_str());
  std::ofstream(tazuli.path() / "settings.json") << R"({"groq_api_key": "  gsk_theirs "})";
  std::ofstream(tazuli.path() / "dictionary.json") << R"({"kube": "Kube", "mine": "Theirs", "ngx": "NGX"})";
  ASSERT_TRUE(write_dictionary_file(dictionary_path(data.path()), {{"mine", "Mine"}}));

  auto outcome = import_tazuli(data.path());
  ASSERT_TRUE(outcome) << outcome.error().message();
  EXPECT_TRUE(outcome->key);
  // kube and ngx are new; mine already has a written form here, so it is neither counted nor
  // replaced.
  EXPECT_EQ(outcome->words, 2u);
  EXPECT_EQ(read_stt_key(), "gsk_theirs");
  EXPECT_EQ(read_dictionary_file(dictionary_path(data.path())),
            (Corrections{{"kube", "Kube"}, {"mine", "Mine"}, {"ngx", "NGX"}}));

  // A key with a line break inside is refused and the stored one stays.
  std::ofstream(tazuli.path() / "settings.json", std::ios::trunc) << R"({"groq_api_key": "gsk\r\nX-Evil: 1"})";
  // Inside the raw string \r\n are JSON escapes, which become a real line break only when the file
  // is parsed.
  auto refused = import_tazuli(data.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().detail(), "an API key has no spaces");
  EXPECT_EQ(read_stt_key(), "gsk_theirs");
}

TEST(DictionaryFile, IsCreatedOnceWithTheBuiltInCorrections) {
  testing::TempFolder data;
  auto path = ensure_dictionary(data.path());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, data.path() / "voice" / "dictionary.json");
  std::string first = read_text(*path);
  EXPECT_TRUE(first.starts_with("{\n  \"ta zuli\": \"Tazuli\",\n")) << first;
  EXPECT_TRUE(first.ends_with("\"\n}\n"));
  std::ofstream(*path, std::ios::trunc) << "{broken";
  ASSERT_TRUE(ensure_dictionary(data.path()));
  // Even a file that is not valid JSON counts as present, so a half-finished edit survives the
  // second call.
  EXPECT_EQ(read_text(*path), "{broken");
}

TEST(DictionaryFile, ImportNeverOverwritesADictionaryItCannotRead) {
  testing::TempFolder data;
  testing::TempFolder tazuli;
  testing::ScopedEnvVar dir("ZUVO_TAZULI_DIR", tazuli.path().c_str());
  std::ofstream(tazuli.path() / "dictionary.json") << R"({"a": "A", "b": "B", "c": "C"})";

  auto created = import_tazuli(data.path());
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->key);
  EXPECT_EQ(created->words, 3u);
  EXPECT_EQ(read_text(dictionary_path(data.path())), "{\n  \"a\": \"A\",\n  \"b\": \"B\",\n  \"c\": \"C\"\n}\n");

  std::ofstream(dictionary_path(data.path()), std::ios::trunc) << "{\"x\": \"X\",";
  auto refused = import_tazuli(data.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Conflict);
  EXPECT_EQ(read_text(dictionary_path(data.path())), "{\"x\": \"X\",");

  testing::ScopedEnvVar none("ZUVO_TAZULI_DIR", nullptr);
  // The unreadable dictionary is still there, yet an import that finds nothing to add succeeds.
  auto nothing = import_tazuli(data.path());
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->key);
  EXPECT_EQ(nothing->words, 0u);
}

TEST(OtherProgram, NamesMatchWholeAndWithoutRegardToCase) {
  EXPECT_TRUE(names_match_process({"TAZULI.EXE"}, "tazuli.exe"));
  EXPECT_TRUE(names_match_process({"short", "Tazuli.exe"}, "tazuli.exe"));
  EXPECT_FALSE(names_match_process({"tazuli.exe2", "my-tazuli.exe"}, "tazuli.exe"));
  {
    testing::ScopedEnvVar process("ZUVO_TAZULI_PROCESS", "  ");
    // A blank variable falls back to the built-in name.
    EXPECT_EQ(tazuli_process_name(), "tazuli.exe");
  }
  // The kernel keeps 15 bytes of a name; the executable's own name is found whole.
  testing::TempFolder folder;
  // The name is 20 characters, so the kernel's short copy ends at tazuli-dictatio and a match has
  // to come from the executable's own name.
  auto program = folder.path() / "tazuli-dictation.exe";
  std::filesystem::copy_file("/bin/sleep", program);
  pid_t child = ::fork();
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), "5", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  testing::ScopedEnvVar process("ZUVO_TAZULI_PROCESS", "TAZULI-DICTATION.EXE");
  bool found = false;
  // Between fork and exec the child is still a copy of the test program, so the first looks may
  // miss it. The sleeps add up to 2 s at most, less than the 5 s the child lives.
  for (int i = 0; i < 100 && !found; ++i) {
    found = tazuli_running();
    if (!found) ::usleep(20'000);
  }
  EXPECT_TRUE(found);
  testing::ScopedEnvVar cut("ZUVO_TAZULI_PROCESS", "tazuli-dictatio");
  EXPECT_FALSE(tazuli_running());  // the kernel's cut name matches nothing
  testing::ScopedEnvVar longer("ZUVO_TAZULI_PROCESS", "tazuli-dictation.exe2");
  EXPECT_FALSE(tazuli_running());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace zuvo::dictation
