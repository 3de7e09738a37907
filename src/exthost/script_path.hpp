// Where the program and the extension host script it starts lie. The script is not part of this
// program: it comes beside the executable in a build, under share/ in an installed release, or
// wherever ZUVO_EXTHOST_SCRIPT names.
#pragma once

#include <filesystem>
#include <optional>

namespace zuvo::exthost {

// The folder of the running executable; none when /proc cannot tell it.
std::optional<std::filesystem::path> program_folder();

// ZUVO_EXTHOST_SCRIPT when set and not empty (unchecked); else exthost/host.cjs in
// `program_folder` when it exists, else ../share/zuvoforge/exthost/host.cjs from that folder when
// it exists, else the first of the two (a start then names it as missing); without a folder, the
// relative path exthost/host.cjs.
std::filesystem::path exthost_script_path(const std::optional<std::filesystem::path>& program_folder);

}  // namespace zuvo::exthost
