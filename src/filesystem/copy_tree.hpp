// Copying a file or a folder tree into the workspace without following links out of it and
// without ever writing into an entry that already exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/command_error.hpp"
#include "workspace/paths.hpp"

namespace zuvo::filesystem {

// Candidate names for a copy of `name`: "notes.txt", "notes copy.txt", "notes copy 2.txt", ...
// `index` 0 is the name itself. Folders and names whose only dot leads are not split.
std::string copy_candidate(const std::string& name, bool is_folder, unsigned index);

// Refuses, before anything is written, links that a copy must not follow: a broken link, a link to
// a folder, a link to a file outside every root.
Status check_copy_links(const std::filesystem::path& item, workspace::Roots roots);

// Copies a file (a link's content) or a folder tree inside `roots` to `target`, which must not
// exist: folders are made with mkdir(2) and files opened O_CREAT|O_EXCL, so nothing that exists is
// ever overwritten. Every file and folder read is opened with open_in_roots, so a link swapped in
// after check_copy_links is never followed out of the roots.
Status copy_tree(workspace::Roots roots, const std::filesystem::path& source, const std::filesystem::path& target);

// The explorer's paste after a copy: answers the copy's path.
Result<std::filesystem::path> copy_into(workspace::Roots roots, std::string_view path, std::string_view dest_dir);

}  // namespace zuvo::filesystem
