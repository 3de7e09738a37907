#include "dictation/dictation_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

#include "platform/unique_fd.hpp"

namespace zuvo::dictation {

std::string log_stamp(std::int64_t unix_seconds) {
  using namespace std::chrono;
  sys_seconds when{seconds{unix_seconds < 0 ? 0 : unix_seconds}};
  auto day = floor<days>(when);
  year_month_day date{day};
  hh_mm_ss time{when - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

void DictationLog::open(const std::filesystem::path& data_folder) {
  std::error_code ignored;
  std::filesystem::create_directories(data_folder / "voice", ignored);
  // The folder also holds the voice receiver's token file.
  std::filesystem::permissions(data_folder / "voice", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ignored);
  path_.set(data_folder / "voice" / "dictation.log");
}

std::filesystem::path DictationLog::path() const { return path_.get().value_or(std::filesystem::path{}); }

void DictationLog::write(std::string_view message) {
  auto path = path_.get();
  if (!path) return;
  std::lock_guard lock(line_mutex_);
  struct stat info {};
  if (::stat(path->c_str(), &info) == 0 && static_cast<std::uintmax_t>(info.st_size) > kLogRotateAbove) {
    std::filesystem::path rotated = *path;
    rotated += ".1";
    ::rename(path->c_str(), rotated.c_str());
  }
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::string line = "[" + log_stamp(now.count()) + " UTC] ";
  line.append(message);
  line += '\n';
  platform::UniqueFd fd(::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return;
  // One write call per line: O_APPEND keeps it whole beside other writers.
  (void)!::write(fd.get(), line.data(), line.size());
}

}  // namespace zuvo::dictation
