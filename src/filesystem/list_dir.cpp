/*
 * Reads one level of an already opened folder and returns its entries sorted. Each name is paired
 * with a lower-cased key in a Sortable, the pairs are sorted, and the entries are then moved out
 * without their keys.
 */
#include "filesystem/list_dir.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

#include "common/utf8.hpp"
#include "filesystem/file_stat.hpp"
#include "platform/dir_stream.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

namespace {

// Holds the lower-cased name beside its entry so that it is computed once, not at each comparison.
struct Sortable {
  FolderEntry entry;
  std::string folded;
};

}  // namespace

void to_json(nlohmann::ordered_json& out, const FolderEntry& entry) {
  out = nlohmann::ordered_json::object();
  out["name"] = entry.name;
  out["path"] = entry.path;
  out["kind"] = entry.dir ? "dir" : "file";
  out["isSymlink"] = entry.is_symlink;
  out["size"] = entry.size;
  out["mtimeMs"] = entry.mtime_ms;
}

Result<std::vector<FolderEntry>> list_dir(OpenedEntry opened) {
  const std::filesystem::path& folder = opened.path;
  platform::DirStream dir(::fdopendir(opened.fd.get()));
  if (!dir) return fail(io_error_at_errno(errno, folder));
  // The stream now owns the descriptor; the plain number stays usable for fstatat while dir lives.
  const int fd = opened.fd.release();  // closed with the listing
  std::vector<Sortable> entries;
  // readdir reports a failure by returning null with errno set; the listing ends there rather
  // than retrying an error that may repeat forever.
  while (const dirent* raw = ::readdir(dir.get())) {
    std::string_view name(raw->d_name);
    if (name == "." || name == ".." || name == ".git") continue;
    FolderEntry entry;
    entry.name = repair_utf8(name);
    entry.path = workspace::path_text(folder / std::string(name));
    struct stat own {};
    // d_type usually answers without a system call; file systems that report DT_UNKNOWN need the
    // extra fstatat.
    if (raw->d_type == DT_LNK) {
      entry.is_symlink = true;
    } else if (raw->d_type == DT_UNKNOWN && ::fstatat(fd, raw->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0) {
      entry.is_symlink = S_ISLNK(own.st_mode);
    }
    struct stat target {};
    // Flags of 0 follow a link, so kind, size and time are the target's; on failure the field
    // defaults remain.
    if (::fstatat(fd, raw->d_name, &target, 0) == 0) {
      entry.dir = S_ISDIR(target.st_mode);
      entry.size = static_cast<std::uint64_t>(target.st_size);
      entry.mtime_ms = mtime_ms_of(target);
    }
    // Must run before the next line moves the entry, and its name, away.
    std::string folded = unicode_lower(entry.name);
    entries.push_back({std::move(entry), std::move(folded)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Sortable& a, const Sortable& b) {
    if (a.entry.dir != b.entry.dir) return a.entry.dir;
    if (a.folded != b.folded) return a.folded < b.folded;
    // Separates names that differ only in case: "A.txt" and "a.txt" share a key, and "A.txt" comes
    // first by byte value.
    return a.entry.name < b.entry.name;
  });
  std::vector<FolderEntry> out;
  out.reserve(entries.size());
  for (auto& sortable : entries) out.push_back(std::move(sortable.entry));
  return out;
}

}  // namespace zuvo::filesystem
