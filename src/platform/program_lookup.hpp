// Finding programs the way a user's shell would, and the shells this machine offers. Nothing is
// cached: every call reads PATH and the file system afresh. On Linux npm installs real
// executables, so there are no command shims to look inside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::platform {

// The first folder holding `name` as an executable regular file; a name with a "/" is taken as it
// is (relative to the working folder of the caller).
std::optional<std::filesystem::path> find_program_in(std::string_view name,
                                                     const std::vector<std::filesystem::path>& folders);
// Folders of a PATH list (":"-separated; an empty entry is the current folder).
std::vector<std::filesystem::path> path_folders(std::string_view path_list);
// find_program_in over the folders of a PATH list, walking the list's text as it is.
std::optional<std::filesystem::path> find_program_on(std::string_view name, std::string_view path_list);
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// $SHELL when it names a program that exists, else the first of bash, zsh, fish, sh found, else
// "/bin/sh".
std::string default_shell_program();
std::vector<std::string> default_shell_args(std::string_view program);
// The names of the shells found: $SHELL's first, then bash, zsh, fish, sh, pwsh.
std::vector<std::string> available_shells();

}  // namespace zuvo::platform
