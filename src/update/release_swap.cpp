/*
 * Switches the layout's `current` link to a release and clears out older release folders. The
 * switch reports its failures, while the pruning is best effort and passes over folders it cannot
 * remove.
 */
#include "update/release_swap.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/random.hpp"
#include "update/version.hpp"

namespace zuvo::update {

namespace fs = std::filesystem;

Status point_current_at(const ReleaseLayout& layout, std::string_view version) {
  fs::path temporary = layout.root / (".current-" + platform::random_uuid_hex());
  std::error_code error;
  // The target is relative, so it resolves from the root and still holds if the whole layout is
  // moved.
  fs::create_directory_symlink(fs::path("releases") / std::string(version), temporary, error);
  if (error) return fail(io_error_at(error, temporary));
  if (std::rename(temporary.c_str(), layout.current_link().c_str()) != 0) {
    // Saved first, because the cleanup may overwrite errno.
    int saved = errno;
    fs::remove(temporary, error);
    return fail(io_error_at_errno(saved, layout.current_link()));
  }
  return {};
}

void prune_old_releases(const ReleaseLayout& layout) {
  auto running = Version::parse(layout.version);
  // Without a readable running version nothing can be called older, so nothing is removed.
  if (!running) return;
  std::error_code error;
  std::vector<std::pair<Version, fs::path>> older;
  for (const auto& entry : fs::directory_iterator(layout.releases(), error)) {
    auto version = Version::parse(entry.path().filename().string());
    // is_directory follows links, so links are excluded separately.
    if (version && compare(*version, *running) < 0 && entry.is_directory(error) && !entry.is_symlink(error)) {
      older.emplace_back(std::move(*version), entry.path());
    }
  }
  if (older.size() <= 1) return;
  // Newest first: with 1.4.0 running, 1.3.0 lands at index 0 and stays, while 1.2.0 and 1.1.0 go.
  std::ranges::sort(older, [](const auto& a, const auto& b) { return compare(a.first, b.first) > 0; });
  // The newest of the older ones is the rollback.
  for (std::size_t i = 1; i < older.size(); ++i) fs::remove_all(older[i].second, error);
}

}  // namespace zuvo::update
