/*
 * Publishes the bridge's url, key and process id through a temporary file in the same directory
 * that is renamed over the target, so a reader finds the old content or the whole new one, never a
 * part.
 */
#include "bridge/bridge_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.hpp"

namespace zuvo::bridge {

Status write_bridge_file(const std::filesystem::path& data_dir, std::string_view url, std::string_view key) {
  auto target = data_dir / kBridgeFileName;
  auto temporary = data_dir / (std::string(kBridgeFileName) + ".tmp-" + std::to_string(::getpid()));
  nlohmann::ordered_json content{{"url", url}, {"key", key}, {"pid", ::getpid()}};
  std::string text = content.dump();

  ::unlink(temporary.c_str());
  // O_EXCL refuses an existing name, so a leftover from an earlier process with the same pid had
  // to be unlinked first.
  platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(io_error_at_errno(errno, temporary));
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = ::write(fd.get(), rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Saved before the unlink, which may overwrite errno.
      int error = errno;
      ::unlink(temporary.c_str());
      return fail(io_error_at_errno(error, temporary));
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // Synced before the rename, so the final name does not reach disk ahead of its content.
  if (::fsync(fd.get()) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return fail(io_error_at_errno(error, target));
  }
  return {};
}

void remove_bridge_file(const std::filesystem::path& data_dir) {
  std::error_code ignored;
  std::filesystem::remove(data_dir / kBridgeFileName, ignored);
}

}  // namespace zuvo::bridge
