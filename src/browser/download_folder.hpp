// Where the panes' downloads go.
#pragma once

#include <filesystem>

namespace zuvo::browser {

// `<data>/downloads` when the data folder was named by ZUVO_DATA_DIR; else the user's XDG
// download folder (user-dirs.dirs), else ~/Downloads.
std::filesystem::path download_folder(const std::filesystem::path& data_dir, bool data_dir_named);

}  // namespace zuvo::browser
