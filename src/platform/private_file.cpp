/*
 * Writes the text to a temporary file next to the target and renames it into place, with each
 * earlier failure returning before the target is touched.
 */
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/unique_fd.hpp"

namespace zuvo::platform {

std::expected<void, std::string> replace_private_file(const std::filesystem::path& path, std::string_view text) {
  auto temporary = path;
  temporary += ".tmp";
  {
    // O_NOFOLLOW fails on a link at the temporary name instead of truncating what it points to.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) return std::unexpected(std::generic_category().message(errno));
    // A temporary file left by someone else keeps its mode through O_CREAT.
    if (::fchmod(fd.get(), 0600) != 0) return std::unexpected(std::generic_category().message(errno));
    if (::write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      return std::unexpected(std::string("the file was not written whole"));
    }
  }
  // Both names are in one folder, so the rename swaps the file in one step.
  if (::rename(temporary.c_str(), path.c_str()) != 0) return std::unexpected(std::generic_category().message(errno));
  return {};
}

}  // namespace zuvo::platform
