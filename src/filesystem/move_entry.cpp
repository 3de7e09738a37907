/*
 * Moves an entry into another folder under its own name. move_into resolves and checks both ends,
 * refuses a taken name and tries a rename; only when that reports EXDEV does it copy the tree and
 * then remove the source.
 */
#include "filesystem/move_entry.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "filesystem/copy_tree.hpp"
#include "filesystem/open_beneath.hpp"
#include "filesystem/remove_path.hpp"
#include "filesystem/rename_entry.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

Status move_across_file_systems(workspace::Roots roots, const fs::path& source, const fs::path& target) {
  struct stat own {};
  // copy_tree would write the link's content as a regular file, so a link cannot be carried across
  // as a link.
  if (::lstat(source.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    return fail(CommandError::invalid_input("cannot move a link to another drive: " + workspace::path_text(source)));
  }
  if (auto checked = check_copy_links(source, roots); !checked) return checked;
  if (auto copied = copy_tree(roots, source, target); !copied) return copied;
  // Reached only after the whole copy succeeded; a refused link or failed copy leaves the source
  // in place.
  return remove_path(source);
}

}  // namespace

Result<MovedEntry> move_into(workspace::Roots roots, std::string_view path, std::string_view dest_dir) {
  // Does not follow a final link, so the link itself moves and not what it points to.
  auto source = workspace::resolve_in_workspace_nofollow(roots, path);
  if (!source) return fail(source.error());
  if (workspace::is_root(roots, *source)) return fail(CommandError::invalid_input("cannot move a root"));
  auto folder = workspace::resolve_in_workspace(roots, dest_dir);
  if (!folder) return fail(folder.error());
  auto folder_entry = open_in_roots(roots, *folder, OpenFor::Metadata);
  if (!folder_entry) return fail(folder_entry.error());
  if (!S_ISDIR(folder_entry->info.st_mode)) return fail(CommandError::invalid_input("destination is not a folder"));
  if (!source->has_filename() || *source == source->root_path()) {
    return fail(CommandError::invalid_input("cannot move a root"));
  }
  if (workspace::path_is_inside(*folder, *source)) {
    return fail(CommandError::invalid_input("cannot move a folder into itself"));
  }
  fs::path target = *folder / source->filename();
  struct stat existing {};
  // lstat sees a dangling link as an existing entry too. For a pair that differs only in case the
  // move is answered as done, with no rename.
  if (::lstat(target.c_str(), &existing) == 0) {
    if (is_case_only_rename(*source, target)) return MovedEntry{*source, target};
    return fail(CommandError::already_exists(workspace::path_text(target)));
  }
  int error = 0;
  if (auto moved = move_entry_no_replace(*source, target, &error); !moved) {
    // error carries the errno of the failed rename; anything but EXDEV, which means two file
    // systems, is final.
    if (error != EXDEV) return fail(moved.error());
    if (auto crossed = move_across_file_systems(roots, *source, target); !crossed) return fail(crossed.error());
  }
  return MovedEntry{*source, target};
}

}  // namespace zuvo::filesystem
