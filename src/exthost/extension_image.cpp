/*
 * Serves an image of an installed extension as a data URL. The path is resolved first, matched
 * against the resolved extension folders, checked for an image type and then opened below the
 * matched folder. The size limit and the buffer both rest on the size reported for the opened
 * file.
 */
#include "exthost/extension_image.hpp"

#include <unistd.h>

#include <cerrno>

#include "common/base64.hpp"
#include "common/mime_for_path.hpp"
#include "common/try.hpp"
#include "filesystem/open_beneath.hpp"
#include "workspace/paths.hpp"

namespace zuvo::exthost {

namespace {

std::optional<std::filesystem::path> extension_folder_of(const std::filesystem::path& file,
                                                         const std::filesystem::path& extensions_dir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(extensions_dir, error);
  if (error) return std::nullopt;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return std::nullopt;
    // A separate error code, so an entry that cannot be resolved is skipped without ending the
    // walk.
    std::error_code skip;
    // Entries may be links; the file's path is already canonical, so the folder's has to be as
    // well for the two to match.
    auto folder = std::filesystem::canonical(entries->path(), skip);
    if (skip || !std::filesystem::is_directory(folder, skip)) continue;
    if (workspace::path_is_inside(file, folder)) return folder;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> read_extension_file(std::string_view path, const std::filesystem::path& extensions_dir) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return fail(io_error_at(error, std::filesystem::path(path)));
  auto folder = extension_folder_of(resolved, extensions_dir);
  if (!folder) return fail(CommandError::invalid_input("not a file of an installed extension"));
  auto type = mime_for_path(resolved.native());
  if (!type.starts_with("image/")) return fail(CommandError::invalid_input("not an image"));
  auto opened = TRY(filesystem::open_beneath(*folder, resolved, filesystem::OpenFor::Reading));
  auto size = static_cast<std::uint64_t>(opened.info.st_size);
  if (size > kMaxExtensionImage) return fail(CommandError::too_large(std::string(path), size, kMaxExtensionImage));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  // One read may return fewer bytes than asked for, so it repeats until the buffer is full or the
  // file ends. If the file shrank after its size was taken, the resize below drops the unfilled
  // zeros.
  while (filled < bytes.size()) {
    ssize_t got = ::read(opened.fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(CommandError::io(std::error_code(errno, std::generic_category())));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return "data:" + std::string(type) + ";base64," + base64_encode(bytes);
}

}  // namespace zuvo::exthost
