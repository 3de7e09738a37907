/*
 * Saves a PNG into a folder under a name no other save holds, then deletes the oldest pictures
 * beyond the limit. store_preview_shot checks the bytes and the folder, opens the folder once, and
 * does the later steps through that descriptor: the ignore file, the picture, and the pruning.
 * Saves share nothing in memory; exclusive file creation keeps concurrent ones apart.
 */
#include "browser/preview_shots.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/dir_stream.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::browser {

namespace {

using platform::UniqueFd;
namespace fs = std::filesystem;

std::string error_text(int code) { return std::system_category().message(code); }

std::string link_text(const fs::path& path) { return path.string() + " is a link; screenshots are not saved through links"; }

bool is_link(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A partial write drops the bytes already taken and goes on with the rest, and an interrupted call
// is repeated. Callers read errno straight after a false return.
bool write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Tests the size limit and the eight signature bytes only; the image itself is not decoded.
bool is_png(std::string_view bytes) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  return bytes.size() >= kSignature.size() && bytes.size() <= kShotBytesMax && bytes.starts_with(kSignature);
}

// Every name is taken relative to the folder's own descriptor, so neither a link put in its
// place later nor a link among its entries leads the save or the pruning out of it.
std::optional<std::string> prune(int folder, const std::string& written) {
  // Opening "." again gives the listing a descriptor and read position of its own, so folder stays
  // usable for the calls below.
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  platform::DirStream dir(listing ? ::fdopendir(listing.get()) : nullptr);
  if (!dir) return error_text(errno);
  // fdopendir owns the descriptor once it succeeds, so it must be let go here or it would be
  // closed twice.
  listing.release();
  struct Shot {
    struct timespec modified;
    std::string name;
  };
  std::vector<Shot> shots;
  while (auto* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (!name.starts_with("preview-") || !name.ends_with(".png")) continue;
    struct stat info {};
    if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    shots.push_back({info.st_mtim, std::string(name)});
  }
  dir.reset();
  if (shots.size() <= kShotsKept) return std::nullopt;
  // Oldest first. Equal times fall back to the name compared as text, so "preview-5-10.png" comes
  // before "preview-5-2.png".
  std::sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) {
    if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec < b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec < b.modified.tv_nsec;
    return a.name < b.name;
  });
  // With 23 pictures and 20 kept, i runs over 0, 1 and 2. The picture just written is passed over
  // even if its time sorts it among the oldest, in which case one more than the limit stays.
  for (std::size_t i = 0; i + kShotsKept < shots.size(); ++i) {
    if (shots[i].name != written) ::unlinkat(folder, shots[i].name.c_str(), 0);  // a failure is not reported
  }
  return std::nullopt;
}

}  // namespace

fs::path previews_folder(const std::optional<std::vector<fs::path>>& roots, const fs::path& data_dir) {
  if (roots && !roots->empty()) return roots->front() / ".zuvo" / "previews";
  return data_dir / "previews";
}

std::expected<fs::path, std::string> store_preview_shot(const fs::path& folder, std::string_view png, std::int64_t now) {
  if (!is_png(png)) return std::unexpected(std::string(kNotPngText));
  const fs::path parent = folder.parent_path();
  // The parent is tested only when it is named ".zuvo"; a data folder reached through a link is
  // accepted. Both link tests come before create_directories, which would otherwise follow the
  // link.
  if (parent.filename() == ".zuvo" && is_link(parent)) return std::unexpected(link_text(parent));
  if (is_link(folder)) return std::unexpected(link_text(folder));
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) return std::unexpected(code.message());
  // O_NOFOLLOW makes the open fail if the folder was swapped for a link after the test above.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return std::unexpected(errno == ELOOP ? link_text(folder) : error_text(errno));

  struct stat info {};
  if (::fstatat(dir.get(), ".gitignore", &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // An existing ignore file is left as it is. EEXIST means another save created it in between,
    // which is no failure.
    UniqueFd ignore(::openat(dir.get(), ".gitignore", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!ignore && errno != EEXIST) return std::unexpected(error_text(errno));
    if (ignore && !write_whole(ignore.get(), kShotsIgnore)) return std::unexpected(error_text(errno));
  }

  const std::string stem = "preview-" + std::to_string(now);
  std::string name = stem + ".png";
  UniqueFd file;
  // O_EXCL makes creating the file and claiming the name one step. If "preview-1700.png" is taken,
  // the next tries are "preview-1700-2.png" and "preview-1700-3.png".
  for (std::uint64_t counter = 1;; ) {
    file.reset(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file) break;
    if (errno != EEXIST) return std::unexpected(error_text(errno));
    name = stem + "-" + std::to_string(++counter) + ".png";
  }
  if (!write_whole(file.get(), png)) {
    // Kept now because unlinkat may overwrite errno.
    const int failure = errno;
    ::unlinkat(dir.get(), name.c_str(), 0);  // no half picture stays for an agent to read
    return std::unexpected(error_text(failure));
  }
  file.reset();
  // The picture stays written when the folder cannot be listed.
  if (auto failure = prune(dir.get(), name)) return std::unexpected(*failure);
  return folder / name;
}

}  // namespace zuvo::browser
