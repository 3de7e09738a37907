/*
 * Collects the regular files lying directly in a set of labelled folders and returns the newest
 * ones. The folders come from an environment variable or from GLib's user directories, and
 * recent_files_in scans them, drops unwanted names and duplicates, sorts and cuts. Folder order
 * matters, because a path found twice keeps the label of the folder scanned first. Nothing is
 * cached, so each call reads the folders again.
 */
#include "chat_files/recent_files.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDefaultLimit = 30;
constexpr std::size_t kMaxLimit = 200;

// Takes a copy and lowers its ASCII letters, so the lists below must be in lower case:
// "Movie.PART" is matched by ".part".
bool skipped_name(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (name == "thumbs.db" || name == "desktop.ini") return true;
  // Leading dots mark hidden files; "~$" starts the lock files Office keeps beside an open
  // document.
  if (name.starts_with('.') || name.starts_with("~$")) return true;
  constexpr std::array<std::string_view, 7> kEndings = {".lnk", ".url", ".crdownload", ".part", ".partial",
                                                        ".tmp", ".download"};
  return std::any_of(kEndings.begin(), kEndings.end(), [&](std::string_view end) { return name.ends_with(end); });
}

std::uint64_t unix_ms(const struct timespec& time) {
  // A negative time cast to unsigned would become a huge number and sort as the newest file.
  if (time.tv_sec < 0) return 0;
  // 1 s and 500,000,000 ns give 1000 + 500 = 1500 ms.
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

std::optional<fs::path> special_dir(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  // GLib returns null for a folder that is not set and keeps ownership of the string, which is
  // copied into the path here.
  if (!dir || !*dir) return std::nullopt;
  return fs::path(dir);
}

}  // namespace

nlohmann::ordered_json to_json(const RecentFile& file) {
  return {{"path", file.path},
          {"name", file.name},
          {"size", file.size},
          {"modifiedMs", file.modified_ms},
          {"folder", file.folder}};
}

std::size_t recent_files_limit(std::optional<std::uint64_t> limit) {
  if (!limit) return kDefaultLimit;
  // Clamps while still 64 bits wide, so the narrowing cast only sees values from 1 to 200.
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(*limit, 1, kMaxLimit));
}

std::vector<UserFolder> user_folders_from(std::string_view value) {
  std::vector<UserFolder> folders;
  std::size_t start = 0;
  // In "A=/x|B=/y" (9 characters) the first entry ends at 4 and the second at 9, which sets
  // `start` to 10 and ends the loop.
  while (start <= value.size()) {
    auto end = value.find('|', start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view entry = value.substr(start, end - start);
    start = end + 1;
    // Splits at the first '=', so the path itself may contain more of them.
    auto equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    folders.push_back({std::string(trim_ascii_space(entry.substr(0, equals))),
                       fs::path(std::string(trim_ascii_space(entry.substr(equals + 1))))});
  }
  return folders;
}

std::vector<UserFolder> user_folders() {
  // A variable that is set but empty still counts: it yields no folders and the XDG ones are not
  // used.
  if (const char* value = std::getenv("ZUVO_USER_FOLDERS")) return user_folders_from(value);
  std::vector<UserFolder> folders;
  auto add = [&](std::string label, std::optional<fs::path> path) {
    if (path) folders.push_back({std::move(label), std::move(*path)});
  };
  // Looked up ahead of its turn because the Screenshots path is built from it; the order of the
  // add calls sets the order of the result.
  auto pictures = special_dir(G_USER_DIRECTORY_PICTURES);
  add("Downloads", special_dir(G_USER_DIRECTORY_DOWNLOAD));
  add("Desktop", special_dir(G_USER_DIRECTORY_DESKTOP));
  // GNOME saves screen shots and recordings here.
  add("Screenshots", pictures ? std::optional(*pictures / "Screenshots") : std::nullopt);
  add("Documents", special_dir(G_USER_DIRECTORY_DOCUMENTS));
  add("Pictures", pictures);
  add("Videos", special_dir(G_USER_DIRECTORY_VIDEOS));
  return folders;
}

std::vector<RecentFile> recent_files_in(const std::vector<UserFolder>& folders, std::size_t limit) {
  std::vector<RecentFile> files;
  std::set<fs::path> seen;
  for (const auto& folder : folders) {
    std::error_code error;
    fs::directory_iterator it(folder.path, error);
    // A folder that is missing or cannot be read is passed over and the others are still listed.
    if (error) continue;
    // increment reports through `error` where ++ would throw. On failure the iterator becomes the
    // end, so the files found so far are kept.
    for (; it != fs::directory_iterator(); it.increment(error)) {
      fs::path path = it->path();
      std::string name = path.filename().string();
      if (skipped_name(name)) continue;
      // lstat: a link is skipped, not followed.
      struct stat info {};
      if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      // Compares the written paths only: "/a/./b" and "/a/b" count as one, but the same file
      // reached through a linked folder does not.
      if (!seen.insert(path.lexically_normal()).second) continue;
      // Linux file names may hold arbitrary bytes, while JSON strings must be valid UTF-8.
      files.push_back({repair_utf8(path.string()), repair_utf8(name), static_cast<std::uint64_t>(info.st_size),
                       unix_ms(info.st_mtim), folder.label});
    }
  }
  // The stable sort keeps files with equal times in the order they were found, folder by folder.
  std::stable_sort(files.begin(), files.end(),
                   [](const RecentFile& a, const RecentFile& b) { return a.modified_ms > b.modified_ms; });
  if (files.size() > limit) files.resize(limit);
  return files;
}

std::vector<RecentFile> recent_user_files(std::size_t limit) { return recent_files_in(user_folders(), limit); }

}  // namespace zuvo::chat_files
