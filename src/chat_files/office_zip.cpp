/*
 * Opens a document as a ZIP archive through libzip and copies out its entry names or the
 * decompressed text of one entry. OfficeArchive::open is the way to get an archive, and the object
 * then owns the libzip handle until it is destroyed. A missing entry is a success with an empty
 * optional, while a damaged or non-UTF-8 one is an error.
 */
#include "chat_files/office_zip.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <system_error>

#include "archive/zip_error.hpp"
#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

CommandError unreadable(std::string_view reason) {
  return CommandError::invalid_input("not a readable Office file: " + std::string(reason));
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// zip_discard closes the archive without trying to write anything back, and closes the descriptor
// given to zip_fdopen with it.
void OfficeArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

Result<OfficeArchive> OfficeArchive::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!archive) {
    ::close(fd);  // zip_fdopen keeps the descriptor only on success
    return fail(unreadable(archive::zip_error_text(code)));
  }
  return OfficeArchive(archive);
}

std::vector<std::string> OfficeArchive::entry_names() const {
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw names are the bytes as stored, the same form read_part looks up. Entries without a name
    // are left out, so a position in the result need not be the entry's index in the archive.
    if (const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) names.emplace_back(name);
  }
  return names;
}

Result<std::optional<std::string>> OfficeArchive::read_part(const std::string& name) const {
  zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::optional<std::string>();
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) return fail(unreadable(zip_strerror(archive_.get())));
  // Read in chunks up to the limit: the size an archive declares is not trusted.
  std::string text;
  // The declared size only sizes the buffer, never beyond the limit.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    text.reserve(std::min<std::uint64_t>(stat.size, kOfficePartLimit));
  }
  std::vector<char> chunk(std::size_t{1} << 16);
  while (text.size() < kOfficePartLimit) {
    // Shrinks the last request so that `text` can reach the limit but not pass it.
    std::size_t want = std::min<std::uint64_t>(chunk.size(), kOfficePartLimit - text.size());
    zip_int64_t got = zip_fread(file.get(), chunk.data(), want);
    if (got < 0) return fail(unreadable(zip_file_strerror(file.get())));
    // Zero bytes means the end of the entry; errors are negative and handled above.
    if (got == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  // A character cut in two by the limit is dropped with what lies beyond it, not taken for a
  // broken part.
  if (text.size() == kOfficePartLimit) {
    // Walks back over at most three continuation bytes to the start of the last character. If the
    // text ends in E2 82, the first two bytes of a three-byte character, `start` lands on E2 and
    // both bytes go.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (decode_utf8_at(text, start).truncated) text.resize(start);
  }
  // Has to follow the cut above, or a long part could fail merely because the limit split a
  // character.
  if (!is_valid_utf8(text)) return fail(unreadable("stream did not contain valid UTF-8"));
  return std::optional<std::string>(std::move(text));
}

Result<std::optional<std::string>> office_read_part(const OfficeArchive& archive, const std::string& name) {
  return archive.read_part(name);
}

}  // namespace zuvo::chat_files
