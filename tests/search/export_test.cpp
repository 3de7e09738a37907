// export_save: the size limit, the name rule and its type filter, the test folder hook, the dialog
// through a seam, and an existing file that a failed export leaves whole.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "search/export_file.hpp"
#include "search/search_harness.hpp"
#include "support/scoped_env.hpp"

namespace zuvo::search {
namespace {

using testing::ScopedEnvVar;
using testing::SearchHarness;

// Binary mode keeps "\r\n" as written on every platform. A file that cannot be opened reads as "",
// just like an empty one, so a test that expects an empty file must check its existence
// separately.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ExportName, KeptCharactersAndFilter) {
  struct Row {
    std::string given, file_name;
    // The dialog's type filter as label and extension; nullopt where the name gets none.
    std::optional<std::pair<std::string, std::string>> filter;
  };
  using Filter = std::pair<std::string, std::string>;
  // The filter follows the cleaned and shortened name, before the fallback is put in. That is why
  // "export.txt" as a fallback has no filter, and why 300 letters plus ".md", cut to 120 letters,
  // lose theirs. The extension must be lower case: "chat.MD" gets none. Names made only of dots
  // fall back, but "/..md" keeps "..md". Path separators are dropped, so a whole Windows path
  // collapses into one file name.
  const Row rows[] = {
      {"chat.md", "chat.md", Filter{"MD", "md"}},
      {"chat.json", "chat.json", Filter{"JSON", "json"}},
      {"notes.txt", "notes.txt", Filter{"TXT", "txt"}},
      {"a.b.md", "a.b.md", Filter{"MD", "md"}},
      {"chat.MD", "chat.MD", std::nullopt},
      {"chat.markdown", "chat.markdown", std::nullopt},
      {"chat", "chat", std::nullopt},
      {"/:?*\\\"", "export.txt", std::nullopt},
      {"", "export.txt", std::nullopt},
      {"..", "export.txt", std::nullopt},
      {"...", "export.txt", std::nullopt},
      {"/..md", "..md", Filter{"MD", "md"}},
      {"C:\\Users\\me\\chat.md", "CUsersmechat.md", Filter{"MD", "md"}},
      {"caf\u00E9 \u03B1\u03B2 \u0436 \u4E2D\u00B2\u2167.md", "caf\u00E9 \u03B1\u03B2 \u0436 \u4E2D\u00B2\u2167.md", Filter{"MD", "md"}},
      {"smile\U0001F600.txt", "smile.txt", Filter{"TXT", "txt"}},
      {"tab\there_-x", "tabhere_-x", std::nullopt},
      {std::string(300, 'a') + ".md", std::string(120, 'a'), std::nullopt},
  };
  for (const auto& row : rows) {
    auto name = export_name(row.given);
    EXPECT_EQ(name.file_name, row.file_name) << row.given;
    EXPECT_EQ(name.filter, row.filter) << row.given;
  }
}

// With the variable set, export_save writes straight into that folder and asks no dialog.
TEST(ExportSave, TestFolderHook) {
  SearchHarness harness;
  auto folder = harness.data / "exports";
  std::filesystem::create_directory(folder);
  ScopedEnvVar env("ZUVO_TEST_EXPORT_DIR", folder.c_str());
  // Exactly the limit must be accepted; the "big.md" export below adds one byte and must be
  // refused.
  std::string exact(kExportMaxBytes, 'x');
  // The slash is dropped by the name rule, giving "chat.md" directly in the folder and not ".md"
  // in a subfolder "chat".
  auto written = harness.run("export_save", {{"defaultName", "chat/.md"}, {"content", exact}});
  ASSERT_TRUE(written.ok) << written.value.dump();
  EXPECT_EQ(written.value, (folder / "chat.md").string());
  EXPECT_EQ(std::filesystem::file_size(folder / "chat.md"), kExportMaxBytes);
  // Four bytes replace a file of the maximum size, so the exact comparison also shows that no old
  // tail remains.
  auto again = harness.run("export_save", {{"defaultName", "chat.md"}, {"content", "a\r\nb"}});
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(read_all(folder / "chat.md"), "a\r\nb");  // overwritten, bytes as given
  auto too_large = harness.run("export_save", {{"defaultName", "big.md"}, {"content", exact + "x"}});
  EXPECT_EQ(too_large.value["message"], "invalid input: the export is larger than 20 MB");
  // The size is refused before a file of that name appears.
  EXPECT_FALSE(std::filesystem::exists(folder / "big.md"));
  // Saves through the test folder leave no audit row, unlike the dialog save tested in DialogSeam.
  EXPECT_TRUE(harness.audit().empty());
  // Covers the first setting of the same variable. Being declared later, it is destroyed first.
  // The folder it names does not exist and is not created, so the export fails with the full
  // target path in the message.
  ScopedEnvVar missing("ZUVO_TEST_EXPORT_DIR", (folder / "nope").c_str());
  auto not_found = harness.run("export_save", {{"defaultName", "x.md"}, {"content", "x"}});
  EXPECT_EQ(not_found.value["message"], "not found: " + (folder / "nope/x.md").string());
}

TEST(ExportSave, HeadlessDialogCountsAsCancelled) {
  SearchHarness harness;
  // The null value keeps the test folder out of play, so the command takes the dialog route.
  ScopedEnvVar env("ZUVO_TEST_EXPORT_DIR", nullptr);
  auto reply = harness.run("export_save", {{"defaultName", "x.md"}, {"content", "x"}});
  ASSERT_TRUE(reply.ok) << reply.value.dump();
  // Cancelling is a success with a null value, not an error.
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_TRUE(harness.audit().empty());
}

TEST(ExportSave, DialogSeam) {
  SearchHarness harness;
  // Captured by reference in the dialog callback, so the test changes the user's choice between
  // calls. While empty it stands for a cancelled dialog.
  std::optional<std::filesystem::path> answer;
  std::optional<ExportDialogRequest> asked;
  ExportContext context{*harness.state->db, harness.data.path(), std::nullopt,
                        [&](const ExportDialogRequest& request) -> Result<std::optional<std::filesystem::path>> {
                          asked = request;
                          return answer;
                        }};
  auto cancelled = export_save(context, "notes.txt", "x");
  ASSERT_TRUE(cancelled);
  // Two layers: the outer Result tells whether the export failed, the inner optional whether a
  // file was chosen.
  EXPECT_FALSE(cancelled->has_value());
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->name.file_name, "notes.txt");
  EXPECT_EQ(asked->start_folder, harness.data.path());
  EXPECT_TRUE(harness.audit().empty());

  // Differs from the suggested "notes.txt" to show that the dialog's path decides where the file
  // goes.
  answer = harness.data / "chosen.txt";
  auto saved = export_save(context, "notes.txt", "hello");
  ASSERT_TRUE(saved && saved->has_value());
  EXPECT_EQ(**saved, answer->string());
  EXPECT_EQ(read_all(*answer), "hello");
  auto rows = harness.audit();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "export.save");
  EXPECT_EQ(rows[0].target, answer->string());
  EXPECT_FALSE(rows[0].detail);

  // A name as long as a folder allows: the existing file is there, but no temporary file fits
  // beside it, so the write fails and the file keeps its content.
  answer = harness.data / std::string(255, 'n');
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // export runs.
  std::ofstream(*answer) << "precious";
  auto failed = export_save(context, "x", "new content");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_all(*answer), "precious");
  // Still the one row from the successful save: a failed export is not audited.
  EXPECT_EQ(harness.audit().size(), 1u);
}

}  // namespace
}  // namespace zuvo::search
