// The page log of the Browser panes: per pane, the newest 200 problems its page reported (console
// errors and warnings, exceptions, browser log messages, failed requests), forwarded to the front
// end as "preview-event" within a rate limit, and read back by the agents' browser tools as a
// short report. One store for all panes; entry ids come from one counter shared by all of them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::browser {

// The payload of "preview-event": "pane", "session" (the pane id again), "method", "params".
struct PreviewEvent {
  std::string pane;
  std::string method;
  nlohmann::json params;
  nlohmann::json to_json() const;
};

struct PageLogEntry {
  std::uint64_t id = 0;
  std::string text;
};

// One network request, from its start until it ends.
struct PageRequest {
  std::string url;
  std::string method = "GET";
  std::string type = "Other";
  nlohmann::json initiator;
  double wall_time = 0;
  double timestamp = 0;
};

struct PageLog {
  std::string main_frame_id;
  std::deque<PageLogEntry> entries;  // oldest first, at most kLogEntries
  std::optional<std::chrono::steady_clock::time_point> window_start;
  std::uint32_t window_count = 0;
  std::uint32_t dropped = 0;  // made but not forwarded, not yet reported
  std::map<std::string, PageRequest> requests;
  std::uint64_t document_mark = 0;
  // Ids of the entries the ring pushed out, oldest first, so that a report knows how many made
  // after its mark were lost. The oldest fold into a count once there are too many to keep.
  std::deque<std::uint64_t> pushed_out;
  std::uint64_t folded = 0;
  std::uint64_t folded_last = 0;  // the greatest id among the folded ones
};

inline constexpr std::size_t kLogEntries = 200;
inline constexpr std::size_t kLogEntryChars = 600;
inline constexpr std::uint32_t kForwardsPerWindow = 100;
inline constexpr std::size_t kTrackedRequests = 4096;
inline constexpr std::size_t kPushedOutKept = 1 << 16;
inline constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

class PageLogStore {
 public:
  // Replaces any record of `pane`, entries included, with a fresh one.
  void attach(const std::string& pane, const std::string& main_frame_id);
  void remove(const std::string& pane);
  bool has(const std::string& pane) const;
  // The id of the last entry made in any pane; a mark for `console_report`.
  std::uint64_t last_id() const { return last_id_.load(); }

  // Handles one DevTools event of a pane; the event to forward, if any. Nothing for a pane
  // without a record.
  std::optional<PreviewEvent> event(const std::string& pane, std::string_view method, const nlohmann::json& params,
                                    std::chrono::steady_clock::time_point now);
  // The held-back counts of every pane as "zuvo.dropped" events; the counts start again at 0.
  std::vector<PreviewEvent> take_dropped();
  // What the pane reported after `mark` (none: since its current document began), at most
  // `limit` entries; empty text when nothing.
  std::string console_report(const std::string& pane, std::optional<std::uint64_t> mark, std::size_t limit) const;

 private:
  std::optional<PreviewEvent> log_entry(PageLog& log, const std::string& pane, std::string kind, nlohmann::json params,
                                        std::chrono::steady_clock::time_point now);
  static void new_document(PageLog& log, std::uint64_t mark);

  mutable std::mutex mutex_;
  std::map<std::string, PageLog> panes_;
  std::atomic<std::uint64_t> last_id_{0};
};

// The one-line text of an entry of `kind` built from its forwarded params.
std::string preview_entry_text(std::string_view kind, const nlohmann::json& params);
// " (at url:line:column)", lines and columns counted from 1; empty without a url.
std::string preview_location(const nlohmann::json& url, const nlohmann::json& line, const nlohmann::json& column);
// A copy of event params cut down for the log: deep values, long strings and long stacks.
nlohmann::json preview_trim(const nlohmann::json& value, int depth = 0);

}  // namespace zuvo::browser
