// The setup sequence's database step: a file that cannot be opened is offered a fresh start.
#pragma once

#include <expected>
#include <filesystem>
#include <span>

#include "app/startup.hpp"
#include "db/database.hpp"
#include "runtime/dialogs.hpp"

namespace zuvo {

// Opens "zuvo.db" in `data_dir`. When the file cannot be opened the user is asked whether to start
// afresh (the old files are moved aside); a No, or a fresh start that fails too, gives exit code 1.
std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir);
std::expected<db::Connection, EarlyExit> db_open_at_start(DialogHost& dialogs,
                                                          const std::filesystem::path& data_dir,
                                                          std::span<const Migration> list);
// The box that tells the user the program has to quit.
void db_fatal_box(DialogHost& dialogs, const CommandError& error, const std::filesystem::path& path);

}  // namespace zuvo
