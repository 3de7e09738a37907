#include "dictation/user_files.hpp"

#include "common/try.hpp"
#include "db/credentials.hpp"
#include "dictation/settings.hpp"
#include "dictation/stt_key.hpp"

namespace zuvo::dictation {

namespace {

Status write_or_fail(const std::filesystem::path& path, const Corrections& entries) {
  auto written = write_dictionary_file(path, entries);
  if (!written) return fail(CommandError::internal("the dictionary was not written: " + written.error()));
  return {};
}

}  // namespace

Result<std::filesystem::path> ensure_dictionary(const std::filesystem::path& data_folder) {
  auto path = dictionary_path(data_folder);
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) TRY(write_or_fail(path, builtin_corrections()));
  return path;
}

Result<TazuliImport> import_tazuli(const std::filesystem::path& data_folder) {
  TazuliImport outcome;
  if (auto key = read_tazuli_settings("groq_api_key")) {
    // A key read from another program's file passes the check a typed key does, so no control
    // character reaches the Authorization header.
    auto checked = TRY(checked_stt_key(*key));
    if (checked) {
      TRY(credential_save(kSttKeyName, *checked));
      outcome.key = true;
    }
  }
  Corrections theirs;
  if (auto folder = tazuli_dir()) theirs = read_dictionary_file(*folder / "dictionary.json");
  if (theirs.empty()) return outcome;

  auto path = dictionary_path(data_folder);
  auto parsed = parse_dictionary_file(path);
  std::error_code error;
  // A file the reader could not make sense of is the user's to mend: rewriting it would lose it.
  if (!parsed && std::filesystem::exists(path, error)) {
    return fail(CommandError::conflict("the dictionary " + path.string() +
                                       " could not be read; mend it first, then import again"));
  }
  Corrections ours = parsed.value_or(Corrections{});
  std::size_t before = ours.size();
  for (auto& [heard, written] : theirs) ours.emplace(heard, written);
  outcome.words = ours.size() - before;
  if (outcome.words != 0) TRY(write_or_fail(path, ours));
  return outcome;
}

}  // namespace zuvo::dictation
