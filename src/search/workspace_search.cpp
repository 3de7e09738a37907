/*
 * Searches the workspace by walking its folders on several threads, each file being opened,
 * size-checked, decoded and matched on the thread that met it. The threads share one state object
 * holding the matcher, the limit, atomic counters and a locked list of results. Once the total
 * reaches the limit, further files stop the walk. The results arrive in no fixed order, so they
 * are sorted by path after the last walk, before the answer is returned.
 */
#include "search/workspace_search.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "common/utf8.hpp"
#include "filesystem/fd_io.hpp"
#include "filesystem/text_codec.hpp"
#include "indexing/workspace_walker.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::search {

namespace {

// Lives on search_run's stack for the length of the walks. The matcher is used by all threads at
// once through a const reference; files may be touched only under files_lock while a walk runs.
struct SharedState {
  const Matcher& matcher;
  std::uint64_t limit;
  std::mutex files_lock;
  std::vector<FileMatches> files;
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> searched{0};
  std::atomic<bool> truncated{false};
};

// Opens a walked file without following a link that took its place; only regular files.
platform::UniqueFd open_regular(const indexing::WalkItem& entry, struct stat& info) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal device from becoming the controlling one.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  std::string name(entry.name);
  platform::UniqueFd fd(entry.folder_fd >= 0 ? ::openat(entry.folder_fd, name.c_str(), kFlags)
                                             : ::open(std::string(entry.path).c_str(), kFlags));
  // The type is checked on the open descriptor, not the path, so it holds for the very file that
  // will be read.
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return fd;
}

// Runs on the walker's threads. A file that cannot be opened, is too large or does not decode is
// passed over without an error and is not counted as searched.
indexing::WalkControl search_file(SharedState& state, const indexing::WalkItem& entry) {
  if (entry.error || entry.type != indexing::EntryType::File) return indexing::WalkControl::Continue;
  if (state.total.load() >= state.limit) {
    state.truncated = true;
    return indexing::WalkControl::Stop;
  }
  struct stat info {};
  platform::UniqueFd fd = open_regular(entry, info);
  if (!fd || static_cast<std::uint64_t>(info.st_size) > kSearchFileLimit) return indexing::WalkControl::Continue;
  // Asks for one byte more than the limit: a file that grew after fstat then yields 4,194,305
  // bytes and is skipped rather than searched in part.
  auto bytes = filesystem::read_up_to(fd.get(), kSearchFileLimit + 1, static_cast<std::size_t>(info.st_size));
  if (!bytes || bytes->size() > kSearchFileLimit) return indexing::WalkControl::Continue;
  auto decoded = filesystem::decode_text(std::move(*bytes));
  if (!decoded) return indexing::WalkControl::Continue;
  state.searched.fetch_add(1);
  std::uint64_t total = state.total.load();
  // The total is read again because other threads may have added matches since the first check.
  // With a limit of 5,000, a total of 4,990 leaves room for 10; the comparison keeps the unsigned
  // subtraction from wrapping.
  std::size_t room = total >= state.limit ? 0 : static_cast<std::size_t>(state.limit - total);
  auto matches = search_file_matches(state.matcher, decoded->text, room);
  if (!matches.empty()) {
    // The size must be read here, before the list is moved into the result.
    state.total.fetch_add(matches.size());
    std::lock_guard lock(state.files_lock);
    state.files.push_back({repair_utf8(entry.path), std::move(matches)});
  }
  return indexing::WalkControl::Continue;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const FileMatches& file) {
  out = nlohmann::ordered_json::object();
  out["path"] = file.path;
  out["matches"] = file.matches;
}

void to_json(nlohmann::ordered_json& out, const SearchResult& result) {
  out = nlohmann::ordered_json::object();
  out["files"] = result.files;
  out["totalMatches"] = result.total_matches;
  out["filesSearched"] = result.files_searched;
  out["truncated"] = result.truncated;
  out["durationMs"] = result.duration_ms;
}

std::uint64_t effective_limit(std::uint64_t max_results) { return std::clamp<std::uint64_t>(max_results, 1, kMaxResultsCap); }

std::size_t search_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors in the affinity mask, not those of the machine; a failed call counts as
  // one.
  int count = ::sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
  return std::clamp<std::size_t>(static_cast<std::size_t>(count), 1, kMaxSearchThreads);
}

// Lowers each path once instead of at every comparison and sorts the keys with their old
// positions. "b.txt", "A.txt" become ("b.txt", 0), ("a.txt", 1), so "A.txt" is moved out first.
void sort_by_folded_path(std::vector<FileMatches>& files) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) keys.emplace_back(unicode_lower(files[i].path), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FileMatches> sorted;
  sorted.reserve(files.size());
  for (auto& key : keys) sorted.push_back(std::move(files[key.second]));
  files = std::move(sorted);
}

Result<SearchResult> search_run(const std::vector<std::filesystem::path>& roots, const SearchQuery& query,
                                std::size_t threads) {
  auto started = std::chrono::steady_clock::now();
  auto matcher = search_matcher(query);
  if (!matcher) return fail(matcher.error());
  SharedState state{*matcher, effective_limit(query.max_results), {}, {}, {}, {}, {}};
  auto walkers = indexing::workspace_walker(roots, query.include, query.exclude);
  if (!walkers) return fail(walkers.error());
  if (threads == 0) threads = search_threads();
  for (auto& walker : *walkers) {
    // Stop is returned to one walker only, so the limit is checked again before the next one
    // starts.
    if (state.total.load() >= state.limit) {
      state.truncated = true;
      break;
    }
    walker.walk_parallel(threads, [&state](const indexing::WalkItem& entry) { return search_file(state, entry); });
  }
  SearchResult result;
  // Taken without the lock, which relies on the walks having ended by now.
  result.files = std::move(state.files);
  sort_by_folded_path(result.files);
  result.total_matches = state.total.load();
  result.files_searched = state.searched.load();
  // The flag is set only when another file or walker comes up after the limit; the comparison also
  // covers a last file that fills it exactly.
  result.truncated = state.truncated.load() || result.total_matches >= state.limit;
  result.duration_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  return result;
}

}  // namespace zuvo::search
