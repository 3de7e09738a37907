// export_save's body: a text the page prepared, written to a file the user picks in the save dialog
// (or, for automated runs, in the folder that ZUVO_TEST_EXPORT_DIR names).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"
#include "db/sqlite.hpp"

namespace zuvo::search {

inline constexpr std::size_t kExportMaxBytes = 20'971'520;
inline constexpr std::size_t kExportNameMaxChars = 120;

struct ExportName {
  std::string file_name;  // the kept characters, or "export.txt"
  // The one type filter: its name ("MD", "JSON", "TXT") and extension, for .md, .json and .txt.
  std::optional<std::pair<std::string, std::string>> filter;
};

// Keeps letters and digits of any script (ICU's Alphabetic, Nd, Nl, No), space, ".", "_" and "-",
// at most 120 of them; a name of dots only or of nothing falls back to "export.txt".
ExportName export_name(std::string_view default_name);

struct ExportDialogRequest {
  ExportName name;
  std::optional<std::filesystem::path> start_folder;
};

// The chosen path, or nullopt when the user cancelled.
using ExportDialog = std::function<Result<std::optional<std::filesystem::path>>(const ExportDialogRequest&)>;

struct ExportContext {
  db::Database& database;
  std::optional<std::filesystem::path> start_folder;  // the workspace's first root
  std::optional<std::string> test_dir;                // ZUVO_TEST_EXPORT_DIR, when set
  ExportDialog dialog;
};

// The written path as text, or nullopt when the dialog was cancelled. The file is written through
// a temporary file renamed over the target, so a failed export leaves an existing file whole.
Result<std::optional<std::string>> export_save(const ExportContext& context, std::string_view default_name,
                                               std::string_view content);

}  // namespace zuvo::search
