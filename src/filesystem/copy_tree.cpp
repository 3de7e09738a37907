/*
 * Copies a file or folder tree under a destination folder, choosing a free name for it. copy_into
 * resolves and checks both ends, has check_copy_links walk the whole source, then offers names
 * from copy_candidate to copy_tree until one is not taken. copy_tree recurses through folders and
 * hands files to copy_regular_file; links go through linked_file in both walks, so the copy
 * applies the same refusals again if the tree changed after the check.
 */
#include "filesystem/copy_tree.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/utf8.hpp"
#include "filesystem/fd_io.hpp"
#include "filesystem/open_beneath.hpp"
#include "platform/dir_stream.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

// Collects all the names before returning, which closes the folder; the recursive callers
// therefore hold no descriptor open per level.
Result<std::vector<std::string>> folder_names(workspace::Roots roots, const fs::path& folder) {
  auto opened = open_in_roots(roots, folder, OpenFor::Listing);
  if (!opened) return fail(opened.error());
  platform::DirStream dir(::fdopendir(opened->fd.get()));
  if (!dir) return fail(io_error_at_errno(errno, folder));
  // fdopendir owns the descriptor only once it has succeeded, so the release has to wait until
  // after the null test; otherwise a failure would leak it.
  opened->fd.release();  // closed with the listing
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
  }
  if (errno != 0) return fail(io_error_at_errno(errno, folder));
  return names;
}

Status copy_regular_file(workspace::Roots roots, const fs::path& source, const fs::path& target) {
  auto opened = open_in_roots(roots, source, OpenFor::Reading);
  if (!opened) return fail(opened.error());
  // The mask keeps the permission bits and drops set-user-ID, set-group-ID and sticky; the process
  // umask still applies.
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                opened->info.st_mode & 0777));
  if (!out) return fail(io_error_at_errno(errno, target));
  if (auto copied = copy_bytes(opened->fd.get(), out.get()); !copied) {
    return fail(io_error_at_errno(copied.error(), source));
  }
  return {};
}

// The real path of the file a link inside the copy points to: refused when the link is broken,
// leads to a folder or leads out of every root.
Result<fs::path> linked_file(const fs::path& item, workspace::Roots roots) {
  auto shown = workspace::path_text(item);
  auto linked_folder = [&] { return fail(CommandError::invalid_input("refusing to copy linked folder: " + shown)); };
  std::error_code error;
  auto real = fs::canonical(item, error);
  if (error) return fail(CommandError::invalid_input("refusing to copy broken link: " + shown));
  if (!workspace::containing_root(roots, real)) {
    // Nothing outside is opened; the kind only picks the words of the refusal.
    if (fs::is_directory(real, error)) return linked_folder();
    return fail(CommandError::invalid_input("refusing to copy " + shown + ": it links to a file outside the workspace"));
  }
  auto target = open_in_roots(roots, real, OpenFor::Metadata);
  if (!target) return fail(target.error());
  if (S_ISDIR(target->info.st_mode)) return linked_folder();
  return real;
}

}  // namespace

std::string copy_candidate(const std::string& name, bool is_folder, unsigned index) {
  if (index == 0) return name;
  std::string stem = name;
  std::string extension;
  // Only the last dot splits: "archive.tar.gz" at index 2 gives "archive.tar copy 2.gz". A folder
  // "v1.2" at index 1 gives "v1.2 copy", and ".profile" gives ".profile copy" because its dot is
  // at position 0.
  auto dot = name.rfind('.');
  if (!is_folder && dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  if (index == 1) return stem + " copy" + extension;
  return stem + " copy " + std::to_string(index) + extension;
}

Status check_copy_links(const fs::path& item, workspace::Roots roots) {
  struct stat own {};
  // lstat reports the link itself; stat would follow it and the link rules would never run.
  if (::lstat(item.c_str(), &own) != 0) return fail(io_error_at_errno(errno, item));
  if (S_ISLNK(own.st_mode)) {
    auto linked = linked_file(item, roots);
    if (!linked) return fail(linked.error());
    return {};
  }
  if (!S_ISDIR(own.st_mode)) return {};
  auto names = folder_names(roots, item);
  if (!names) return fail(names.error());
  for (const auto& name : *names) {
    if (auto checked = check_copy_links(item / name, roots); !checked) return checked;
  }
  return {};
}

Status copy_tree(workspace::Roots roots, const fs::path& source, const fs::path& target) {
  struct stat own {};
  if (::lstat(source.c_str(), &own) != 0) return fail(io_error_at_errno(errno, source));
  if (S_ISLNK(own.st_mode)) {
    auto linked = linked_file(source, roots);
    if (!linked) return fail(linked.error());
    // The resolved path is copied, so the target becomes a regular file with the link's content,
    // not a link.
    return copy_regular_file(roots, *linked, target);
  }
  if (!S_ISDIR(own.st_mode)) return copy_regular_file(roots, source, target);
  // Owner access is added so that entries can be created inside the new folder: a source mode of
  // 0555 becomes 0755 before the umask.
  if (::mkdir(target.c_str(), (own.st_mode & 0777) | S_IRWXU) != 0) return fail(io_error_at_errno(errno, target));
  auto names = folder_names(roots, source);
  if (!names) return fail(names.error());
  for (const auto& name : *names) {
    // The first failure ends the walk; whatever was copied before it stays in the target.
    if (auto copied = copy_tree(roots, source / name, target / name); !copied) return copied;
  }
  return {};
}

Result<fs::path> copy_into(workspace::Roots roots, std::string_view path, std::string_view dest_dir) {
  auto source = workspace::resolve_in_workspace(roots, path);
  if (!source) return source;
  auto folder = workspace::resolve_in_workspace(roots, dest_dir);
  if (!folder) return folder;
  auto folder_entry = open_in_roots(roots, *folder, OpenFor::Metadata);
  if (!folder_entry) return fail(folder_entry.error());
  if (!S_ISDIR(folder_entry->info.st_mode)) return fail(CommandError::invalid_input("destination is not a folder"));
  auto source_entry = open_in_roots(roots, *source, OpenFor::Metadata);
  if (!source_entry) return fail(source_entry.error());
  bool source_is_folder = S_ISDIR(source_entry->info.st_mode);
  // Copying a folder to a place beneath itself would put the new tree inside the one being read.
  if (source_is_folder && workspace::path_is_inside(*folder, *source)) {
    return fail(CommandError::invalid_input("cannot copy a folder into itself"));
  }
  if (!source->has_filename() || *source == source->root_path()) {
    return fail(CommandError::invalid_input("cannot copy a root"));
  }
  if (auto checked = check_copy_links(*source, roots); !checked) return fail(checked.error());
  // Only the target's name is repaired; the source is still opened by its own bytes.
  const std::string name = repair_utf8(source->filename().native());
  // A name taken between the search and the copy makes the copy's own mkdir/O_EXCL refuse; the
  // search then goes on with the next name instead of writing into what appeared.
  for (unsigned index = 0;; ++index) {
    fs::path target = *folder / copy_candidate(name, source_is_folder, index);
    struct stat taken {};
    // lstat also counts a dangling link as taken. Any lstat failure falls through to copy_tree,
    // whose own mkdir or open reports a real problem.
    if (::lstat(target.c_str(), &taken) == 0) continue;
    auto copied = copy_tree(roots, *source, target);
    if (copied) return target;
    // Only a clash on the top-level target moves on to the next name; one deeper in the tree
    // carries another path and is returned as an error.
    if (copied.error().kind() == ErrorKind::AlreadyExists &&
        copied.error().detail() == workspace::path_text(target)) {
      continue;
    }
    return fail(copied.error());
  }
}

}  // namespace zuvo::filesystem
