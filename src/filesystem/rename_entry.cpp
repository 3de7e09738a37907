/*
 * Renames an entry within its folder, and moves one to a given target without replacing anything.
 * The rename checks the name and the target first for a clear answer, but the move's own refusal
 * is what decides. On a file system that ignores case, "a.txt" to "A.txt" collides with itself, so
 * such a collision is examined and then let through with a plain rename.
 */
#include "filesystem/rename_entry.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "common/utf8.hpp"
#include "filesystem/no_replace.hpp"
#include "platform/dir_stream.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

// Only the parent is resolved, so an entry that is a link keeps its own name and folder.
std::optional<fs::path> real_parent(const fs::path& path) {
  if (!path.has_parent_path() || !path.has_filename()) return std::nullopt;
  std::error_code error;
  auto real = fs::canonical(path.parent_path(), error);
  if (error) return std::nullopt;
  return real;
}

// lstat counts a dangling link as existing, since its name is taken too.
bool entry_exists(const fs::path& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0;
}

}  // namespace

bool is_case_only_rename(const fs::path& source, const fs::path& target) {
  auto source_parent = real_parent(source);
  auto target_parent = real_parent(target);
  if (!source_parent || !target_parent || *source_parent != *target_parent) return false;
  const std::string old_name = source.filename().native();
  const std::string new_name = target.filename().native();
  if (old_name == new_name) return true;
  if (unicode_lower(old_name) != unicode_lower(new_name)) return false;
  platform::DirStream dir(::opendir(source_parent->c_str()));
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    // The listing shows names as stored. If "a.txt" and "A.txt" are both there, they are two
    // entries and the rename would destroy one; if only "a.txt" is listed, "A.txt" is the same
    // entry.
    if (new_name == entry->d_name) return false;
  }
  return true;
}

Status move_entry_no_replace(const fs::path& source, const fs::path& target, int* raw_errno) {
  auto moved = rename_no_replace(source, target);
  if (moved) return {};
  int error = moved.error();
  // The plain rename below does replace its target, so it may run only once the target is known to
  // be the source itself.
  if (error == EEXIST && is_case_only_rename(source, target)) {
    // The same entry under another case (or the very same name): nothing else can be lost.
    if (source.filename() == target.filename() || ::rename(source.c_str(), target.c_str()) == 0) return {};
    error = errno;
  }
  if (raw_errno) *raw_errno = error;
  if (error == EEXIST || error == ENOTEMPTY) return fail(CommandError::already_exists(workspace::path_text(target)));
  return fail(io_error_at_errno(error, source));
}

Result<fs::path> rename_entry(workspace::Roots roots, const fs::path& source, std::string_view new_name) {
  if (workspace::is_root(roots, source)) return fail(CommandError::invalid_input("cannot rename a root"));
  if (auto checked = workspace::file_name_check(new_name); !checked) return fail(checked.error());
  if (!source.has_parent_path() || source == source.root_path()) {
    return fail(CommandError::invalid_input("cannot rename a root"));
  }
  fs::path target = source.parent_path() / std::string(new_name);
  // A target that appears after this test is still refused by move_entry_no_replace.
  if (entry_exists(target) && !is_case_only_rename(source, target)) {
    return fail(CommandError::already_exists(workspace::path_text(target)));
  }
  if (auto moved = move_entry_no_replace(source, target); !moved) return fail(moved.error());
  return target;
}

}  // namespace zuvo::filesystem
