/*
 * Turns a suggested name into a usable file name, writes the given text under it and returns the
 * path as text. export_save checks the size first, then cleans the name, then takes one of two
 * ways: a set test_dir is joined with the name and no dialog opens, otherwise the dialog picks the
 * target. Both ways end in write_export. An audit entry is made on the dialog way alone, once the
 * write has succeeded.
 */
#include "search/export_file.hpp"

#include <unicode/uchar.h>

#include "common/utf8.hpp"
#include "db/audit_log.hpp"
#include "filesystem/text_file.hpp"
#include "workspace/paths.hpp"

namespace zuvo::search {

namespace {

// Path separators and colons are dropped here, so the result stays one path component when it is
// joined to test_dir: "a/b.md" becomes "ab.md".
bool kept_in_name(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '_' || c == '-';
  }
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

Result<std::string> write_export(const std::filesystem::path& target, std::string_view content) {
  auto written = filesystem::write_text_file(target, content, filesystem::TextEncoding::Utf8, std::nullopt);
  if (!written) return fail(written.error());
  return workspace::path_text(target);
}

}  // namespace

ExportName export_name(std::string_view default_name) {
  std::string kept;
  std::size_t count = 0;
  for (std::size_t i = 0; i < default_name.size() && count < kExportNameMaxChars;) {
    auto decoded = decode_utf8_at(default_name, i);
    if (decoded.valid && kept_in_name(decoded.code)) {
      kept.append(default_name.substr(i, decoded.length));
      ++count;
    }
    // Dropped and undecodable characters are stepped over without being counted, so the limit is
    // on kept characters, not bytes.
    i += decoded.length;
  }
  ExportName name;
  // The case must match: "a.b.md" gives the filter {"MD", "md"}, "a.MD" gives none.
  if (auto dot = kept.rfind('.'); dot != std::string::npos) {
    std::string extension = kept.substr(dot + 1);
    if (extension == "json" || extension == "txt" || extension == "md") {
      std::string upper = extension;
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      name.filter.emplace(upper, extension);
    }
  }
  // "." and ".." name folders, not files.
  bool only_dots = kept.find_first_not_of('.') == std::string::npos;
  // The search for a non-dot also fails on an empty name, so that takes the fallback too.
  name.file_name = only_dots ? "export.txt" : kept;
  return name;
}

Result<std::optional<std::string>> export_save(const ExportContext& context, std::string_view default_name,
                                               std::string_view content) {
  if (content.size() > kExportMaxBytes) return fail(CommandError::invalid_input("the export is larger than 20 MB"));
  ExportName name = export_name(default_name);
  if (context.test_dir) {
    auto written = write_export(std::filesystem::path(*context.test_dir) / name.file_name, content);
    if (!written) return fail(written.error());
    return std::optional<std::string>(std::move(*written));
  }
  auto chosen = context.dialog({name, context.start_folder});
  if (!chosen) return fail(chosen.error());
  // A cancelled dialog is a success with no path; nothing is written or logged.
  if (!*chosen) return std::optional<std::string>();
  auto written = write_export(**chosen, content);
  if (!written) return fail(written.error());
  audit_log_write(context.database, "export.save", *written);
  return std::optional<std::string>(std::move(*written));
}

}  // namespace zuvo::search
