/*
 * Turns a path given as text into a checked entry and passes it to the function that does the disk
 * work. Reads, stats and listings open the entry through open_in_workspace and work on what was
 * opened; writes, renames and deletions resolve a path first and act on that path.
 */
#include "filesystem/entry_at_path.hpp"

#include "filesystem/remove_path.hpp"
#include "filesystem/rename_entry.hpp"
#include "filesystem/trash.hpp"

namespace zuvo::filesystem {

Result<TextFile> read_text_at(workspace::Roots roots, std::string_view path) {
  auto opened = open_in_workspace(roots, path, OpenFor::Reading);
  if (!opened) return fail(opened.error());
  return read_text_file(*opened);
}

Result<FileStat> stat_at(workspace::Roots roots, std::string_view path) {
  auto opened = open_in_workspace(roots, path, OpenFor::Metadata);
  if (!opened) return fail(opened.error());
  return file_stat_from(opened->path, opened->info);
}

Result<std::vector<FolderEntry>> list_dir_at(workspace::Roots roots, std::string_view path) {
  auto opened = open_in_workspace(roots, path, OpenFor::Listing);
  if (!opened) return fail(opened.error());
  return list_dir(std::move(*opened));
}

Result<FileStat> write_text_at(workspace::Roots roots, std::string_view path, std::string_view content,
                               TextEncoding encoding, std::optional<std::uint64_t> expected_mtime_ms) {
  auto target = workspace::resolve_in_workspace(roots, path);
  // Only NotFound leads to the new-file rule; any other refusal of the path stands and is returned
  // below.
  if (!target && target.error().kind() == ErrorKind::NotFound) target = workspace::resolve_new_path(roots, path);
  if (!target) return fail(target.error());
  return write_text_file(*target, content, encoding, expected_mtime_ms);
}

Result<std::filesystem::path> rename_at(workspace::Roots roots, std::string_view path, const std::string& new_name) {
  auto source = workspace::resolve_in_workspace_nofollow(roots, path);
  if (!source) return source;
  return rename_entry(roots, *source, new_name);
}

Result<std::filesystem::path> delete_at(workspace::Roots roots, std::string_view path, bool permanent) {
  auto entry = workspace::resolve_in_workspace_nofollow(roots, path);
  if (!entry) return entry;
  // Tested on the resolved path, so a root is recognised however the caller spelled it.
  if (workspace::is_root(roots, *entry)) return fail(CommandError::invalid_input("cannot delete a workspace root"));
  auto removed = permanent ? remove_path(*entry) : move_to_trash(*entry);
  if (!removed) return fail(removed.error());
  // The path was resolved before the removal, so it can still be reported once the entry is gone.
  return entry;
}

}  // namespace zuvo::filesystem
