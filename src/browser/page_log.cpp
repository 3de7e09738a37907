/*
 * Turns a pane's browser protocol events into a bounded log of one-line texts and into preview
 * events for the caller to forward. event() chooses by method name; what it records goes through
 * log_entry(), which stores the text but returns an event only while the pane's one-second window
 * has room. take_dropped() drains the count of those held back, and console_report() reads the
 * stored lines after a mark. attach() must come first, as events for an unknown pane are ignored.
 */
#include "browser/page_log.hpp"

#include <algorithm>
#include <cmath>

#include "common/command_error.hpp"

namespace zuvo::browser {

namespace {

using Json = nlohmann::json;

// Gives a shared null when the key is absent or `object` is no object, so lookups chain over
// malformed input without checks. Otherwise the reference points into `object`, which must outlive
// it.
const Json& member(const Json& object, std::string_view key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

std::string text_or(const Json& value, std::string fallback = {}) {
  return value.is_string() ? value.get<std::string>() : fallback;
}

// A JSON integer built from a signed C++ type is stored as signed even when it is 5, so that case
// is let in too; 5.0 and -1 are refused.
bool is_unsigned(const Json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

double number_or_zero(const Json& value) { return value.is_number() ? value.get<double>() : 0.0; }

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// One line, at most the limit in Unicode scalar values, then "…".
std::string entry_line(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    // Continuation bytes were skipped, so `i` is at the start of a character and the cut never
    // splits one. A text of exactly the limit is returned whole.
    if (chars == kLogEntryChars) return text.substr(0, i) + "…";
    ++chars;
  }
  return text;
}

// The first of a stack's call frames, when there is one.
const Json& first_frame(const Json& stack) {
  const Json& frames = member(stack, "callFrames");
  static const Json kNull;
  return frames.is_array() && !frames.empty() ? frames.front() : kNull;
}

std::string frame_location(const Json& frame) {
  return preview_location(member(frame, "url"), member(frame, "lineNumber"), member(frame, "columnNumber"));
}

std::string argument_text(const Json& argument) {
  const Json& value = member(argument, "value");
  // Strings go in without quotes, other values as JSON. A null or absent value falls through to
  // the first string among the three keys below.
  if (!value.is_null()) return value.is_string() ? value.get<std::string>() : value.dump();
  for (const char* key : {"description", "unserializableValue", "type"}) {
    if (member(argument, key).is_string()) return member(argument, key).get<std::string>();
  }
  return {};
}

std::string console_text(const Json& params) {
  std::string type = text_or(member(params, "type"));
  std::string text = type == "assert" ? "console assert" : type == "warning" ? "console warning" : "console error";
  text += ": ";
  const Json& args = member(params, "args");
  if (args.is_array()) {
    bool first = true;
    for (const auto& argument : args) {
      if (!first) text += ' ';
      text += argument_text(argument);
      first = false;
    }
  }
  return text + frame_location(first_frame(member(params, "stackTrace")));
}

std::string exception_text(const Json& params) {
  const Json& details = member(params, "exceptionDetails");
  std::string summary = text_or(member(details, "text"));
  std::string text = member(details, "text").is_string() && summary.find("in promise") != std::string::npos
                         ? "unhandled rejection: "
                         : "uncaught: ";
  std::string description = text_or(member(member(details, "exception"), "description"));
  if (!description.empty()) {
    // Keeps the first line and leaves out the stack that follows it. Without a newline find()
    // gives npos, so the whole description is taken.
    std::string line = description.substr(0, description.find('\n'));
    if (line.size() < description.size() && !line.empty() && line.back() == '\r') line.pop_back();
    text += line;
  } else if (member(details, "text").is_string()) {
    text += summary;
  } else {
    text += "exception";
  }
  std::string location = frame_location(first_frame(member(details, "stackTrace")));
  if (location.empty()) location = frame_location(details);
  return text + location;
}

std::string log_text(const Json& params) {
  const Json& entry = member(params, "entry");
  return "browser " + text_or(member(entry, "level")) + ": " + text_or(member(entry, "text")) +
         preview_location(member(entry, "url"), member(entry, "lineNumber"), Json());
}

// Reads the params that event() builds for "zuvo.requestFailed", not a raw protocol event.
// `status` is set there for an HTTP error answer, so its absence means a network failure.
std::string request_text(const Json& params) {
  std::string text = "request failed: " + text_or(member(params, "method"), "GET") + " " + text_or(member(params, "url")) + " -> ";
  if (is_unsigned(member(params, "status"))) {
    auto trim = [](const std::string& raw) {
      auto begin = raw.find_first_not_of(" \t\r\n\f\v");
      return begin == std::string::npos ? std::string() : raw.substr(begin, raw.find_last_not_of(" \t\r\n\f\v") - begin + 1);
    };
    // The outer trim drops the space left behind by an empty statusText, giving "404" rather than
    // "404 ".
    text += trim(std::to_string(member(params, "status").get<std::uint64_t>()) + " " + trim(text_or(member(params, "statusText"))));
  } else {
    text += text_or(member(params, "errorText"), "no answer");
  }
  if (member(params, "corsError").is_string()) text += " (CORS: " + member(params, "corsError").get<std::string>() + ")";
  return text;
}

Json time_number(double value) { return std::isfinite(value) ? Json(value) : Json(); }

Json failure_params(const PageRequest& request, const Json& params) {
  const Json& timestamp = member(params, "timestamp");
  // The difference of the monotonic timestamps is added to the wall time and turned into
  // milliseconds: wall time 1000, sent at 50 and failed at 52.5 gives 1002500. A negative
  // difference counts as zero; without a timestamp or wall time the current time is used.
  double time = timestamp.is_number() && request.wall_time > 0
                    ? std::round((request.wall_time + std::max(timestamp.get<double>() - request.timestamp, 0.0)) * 1000)
                    : static_cast<double>(now_ms());
  return Json{{"url", request.url},
              {"method", request.method},
              {"type", request.type},
              {"time", time_number(time)},
              {"initiator", request.initiator}};
}

PageRequest request_of(const Json& params) {
  PageRequest request;
  const Json& sent = member(params, "request");
  request.url = text_or(member(sent, "url"));
  request.method = text_or(member(sent, "method"), "GET");
  request.type = text_or(member(params, "type"), "Other");
  request.wall_time = number_or_zero(member(params, "wallTime"));
  request.timestamp = number_or_zero(member(params, "timestamp"));
  const Json& initiator = member(params, "initiator");
  const Json& frame = first_frame(member(initiator, "stack"));
  auto copy = [](const Json& from, const char* key) { return member(from, key); };
  // The script frame that made the request takes precedence over the initiator's own url.
  if (!frame.is_null()) {
    request.initiator = Json{{"url", copy(frame, "url")}, {"lineNumber", copy(frame, "lineNumber")}, {"columnNumber", copy(frame, "columnNumber")}};
  } else if (!text_or(member(initiator, "url")).empty()) {
    request.initiator =
        Json{{"url", copy(initiator, "url")}, {"lineNumber", copy(initiator, "lineNumber")}, {"columnNumber", copy(initiator, "columnNumber")}};
  }
  return request;
}

bool is_favicon(const std::string& url) {
  // Query and fragment go first, so /favicon.ico?v=2 still matches.
  std::string path = url.substr(0, url.find_first_of("?#"));
  return path.ends_with("/favicon.ico");
}

}  // namespace

Json PreviewEvent::to_json() const {
  Json out = Json::object();
  out["pane"] = pane;
  out["session"] = pane;
  out["method"] = method;
  out["params"] = params;
  return out;
}

std::string preview_location(const Json& url, const Json& line, const Json& column) {
  if (!url.is_string() || url.get<std::string>().empty()) return {};
  std::string text = " (at " + url.get<std::string>();
  if (is_unsigned(line)) {
    text += ":" + std::to_string(line.get<std::uint64_t>() + 1) + ":" +
            std::to_string(is_unsigned(column) ? column.get<std::uint64_t>() + 1 : 1);
  }
  return text + ")";
}

Json preview_trim(const Json& value, int depth) {
  // Values at depths 0 to 16 are kept and deeper ones become null, which bounds the recursion.
  if (depth >= 17) return Json();
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() <= 4000) return value;
    // The limit is in bytes, so the cut may land inside a character and steps back to its start:
    // if bytes 3999 to 4001 hold one character, the cut moves to 3999.
    std::size_t cut = 4000;
    while (cut > 0 && is_continuation(text[cut])) --cut;
    return text.substr(0, cut) + "…";
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(preview_trim(element, depth + 1));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    // A callFrames array marks a stack trace: its async parents are dropped and at most five
    // frames kept. A `parent` key in other objects stays.
    const bool stack = value.contains("callFrames") && value["callFrames"].is_array();
    for (const auto& [key, element] : value.items()) {
      if (stack && (key == "parent" || key == "parentId")) continue;
      if (stack && key == "callFrames") {
        Json frames = Json::array();
        for (std::size_t i = 0; i < element.size() && i < 5; ++i) frames.push_back(element[i]);
        out[key] = preview_trim(frames, depth + 1);
        continue;
      }
      out[key] = preview_trim(element, depth + 1);
    }
    return out;
  }
  return value;
}

std::string preview_entry_text(std::string_view kind, const Json& params) {
  if (kind == "Runtime.consoleAPICalled") return console_text(params);
  if (kind == "Runtime.exceptionThrown") return exception_text(params);
  if (kind == "Log.entryAdded") return log_text(params);
  // Any kind not named above is read as a failed request, so a new kind needs its own case.
  return request_text(params);
}

// ---- The store ---------------------------------------------------------------------------------

void PageLogStore::attach(const std::string& pane, const std::string& main_frame_id) {
  std::lock_guard lock(mutex_);
  PageLog log;
  log.main_frame_id = main_frame_id;
  log.document_mark = last_id_.load();
  panes_[pane] = std::move(log);
}

void PageLogStore::remove(const std::string& pane) {
  std::lock_guard lock(mutex_);
  panes_.erase(pane);
}

bool PageLogStore::has(const std::string& pane) const {
  std::lock_guard lock(mutex_);
  return panes_.contains(pane);
}

// Call with the lock held. Entries stay and only the mark moves, so a report with an older mark
// can still reach behind the new document. A held-back count that take_dropped() has not fetched
// yet is discarded.
void PageLogStore::new_document(PageLog& log, std::uint64_t mark) {
  log.requests.clear();
  log.window_start.reset();
  log.window_count = 0;
  log.dropped = 0;
  log.document_mark = mark;
}

std::optional<PreviewEvent> PageLogStore::log_entry(PageLog& log, const std::string& pane, std::string kind, Json params,
                                                    std::chrono::steady_clock::time_point now) {
  const std::uint64_t id = ++last_id_;
  if (log.entries.size() >= kLogEntries) {
    // Ids of entries pushed out are kept so console_report() can count what a mark has lost. Past
    // its own limit the list folds its oldest id into a count and a greatest id. Ids only grow, so
    // the list stays sorted, as the report's binary search needs.
    log.pushed_out.push_back(log.entries.front().id);
    log.entries.pop_front();
    if (log.pushed_out.size() > kPushedOutKept) {
      ++log.folded;
      log.folded_last = log.pushed_out.front();
      log.pushed_out.pop_front();
    }
  }
  // Stored before the rate check, so a held-back entry still shows in the report, and before
  // `params` is moved into the event.
  log.entries.push_back({id, entry_line(preview_entry_text(kind, params))});
  // The window is fixed, not sliding: it opens with an entry and lasts one second, and the first
  // entry at 1.0 s or later opens the next with a count of 1.
  if (log.window_start && (now - *log.window_start < std::chrono::seconds(1) || now < *log.window_start)) {
    if (log.window_count >= kForwardsPerWindow) {
      ++log.dropped;
      return std::nullopt;
    }
    ++log.window_count;
  } else {
    log.window_start = now;
    log.window_count = 1;
  }
  return PreviewEvent{pane, std::move(kind), std::move(params)};
}

std::optional<PreviewEvent> PageLogStore::event(const std::string& pane, std::string_view method, const Json& params,
                                                std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = panes_.find(pane);
  if (it == panes_.end()) return std::nullopt;
  PageLog& log = it->second;
  const Json& request_id = member(params, "requestId");

  if (method == "Log.entryAdded") {
    const Json& entry = member(params, "entry");
    std::string level = text_or(member(entry, "level"));
    // Network-sourced entries are skipped because failed requests are recorded from the Network
    // events below and would appear twice.
    if ((level == "warning" || level == "error") && text_or(member(entry, "source")) != "network") {
      return log_entry(log, pane, std::string(method), preview_trim(params), now);
    }
  } else if (method == "Runtime.exceptionThrown") {
    return log_entry(log, pane, std::string(method), preview_trim(params), now);
  } else if (method == "Runtime.consoleAPICalled") {
    std::string type = text_or(member(params, "type"));
    if (type == "error" || type == "warning" || type == "assert") {
      return log_entry(log, pane, std::string(method), preview_trim(params), now);
    }
  } else if (method == "Network.requestWillBeSent") {
    // A subframe has another frameId, and a redirect hop repeats this event with a
    // redirectResponse; neither may start a new document.
    const bool document = text_or(member(params, "type")) == "Document" && member(params, "frameId").is_string() &&
                          member(params, "frameId").get<std::string>() == log.main_frame_id &&
                          member(params, "redirectResponse").is_null();
    // Must run before the request is stored, since it clears the tracked requests and would lose
    // the document's own.
    if (document) new_document(log, last_id_.load());
    if (request_id.is_string()) {
      std::string id = request_id.get<std::string>();
      // A full table is emptied as a whole. Later loadingFailed events for forgotten requests are
      // ignored, while their error statuses are still reported, with GET as the method.
      if (log.requests.size() >= kTrackedRequests && !log.requests.contains(id)) log.requests.clear();
      log.requests[id] = request_of(params);
    }
    if (document) return PreviewEvent{pane, "zuvo.document", Json{{"url", member(member(params, "request"), "url")}}};
  } else if (method == "Network.loadingFinished") {
    if (request_id.is_string()) log.requests.erase(request_id.get<std::string>());
  } else if (method == "Network.loadingFailed") {
    if (!request_id.is_string()) return std::nullopt;
    auto tracked = log.requests.find(request_id.get<std::string>());
    if (tracked == log.requests.end()) return std::nullopt;
    PageRequest request = std::move(tracked->second);
    log.requests.erase(tracked);
    if (member(params, "canceled") == Json(true) || text_or(member(params, "errorText")) == "net::ERR_ABORTED") return std::nullopt;
    Json out = failure_params(request, params);
    out["errorText"] = text_or(member(params, "errorText"));
    if (member(params, "blockedReason").is_string()) out["blockedReason"] = params["blockedReason"];
    const Json& cors = member(member(params, "corsErrorStatus"), "corsError");
    if (cors.is_string()) out["corsError"] = cors;
    return log_entry(log, pane, "zuvo.requestFailed", std::move(out), now);
  } else if (method == "Network.responseReceived") {
    const Json& response = member(params, "response");
    const Json& status = member(response, "status");
    if (!is_unsigned(status) || status.get<std::uint64_t>() < 400 || !request_id.is_string()) return std::nullopt;
    Json out;
    auto tracked = log.requests.find(request_id.get<std::string>());
    if (tracked == log.requests.end()) {
      out = Json{{"url", member(response, "url")},
                 {"method", "GET"},
                 {"type", text_or(member(params, "type"), "Other")},
                 {"time", time_number(static_cast<double>(now_ms()))},
                 {"initiator", nullptr}};
    } else {
      PageRequest request = std::move(tracked->second);
      // Untracking the request here keeps it to one entry: if its body fails later, loadingFailed
      // finds nothing and stays silent.
      log.requests.erase(tracked);
      // Browsers ask for this icon on their own, so its error status is not logged as a fault of
      // the page.
      if (request.type == "Other" && is_favicon(request.url)) return std::nullopt;
      out = failure_params(request, params);
    }
    out["status"] = status;
    out["statusText"] = text_or(member(response, "statusText"));
    return log_entry(log, pane, "zuvo.requestFailed", std::move(out), now);
  } else if (method == "Page.frameNavigated") {
    const Json& frame = member(params, "frame");
    // A page restored from this cache is not loaded over the network, so this event marks the new
    // document instead. A parentId means a subframe.
    if (text_or(member(params, "type")) == "BackForwardCacheRestore" && !member(frame, "parentId").is_string()) {
      new_document(log, last_id_.load());
      return PreviewEvent{pane, "zuvo.document", Json{{"url", member(frame, "url")}}};
    }
  }
  return std::nullopt;
}

std::vector<PreviewEvent> PageLogStore::take_dropped() {
  std::vector<PreviewEvent> events;
  std::lock_guard lock(mutex_);
  for (auto& [pane, log] : panes_) {
    if (log.dropped == 0) continue;
    events.push_back({pane, "zuvo.dropped", Json{{"count", log.dropped}}});
    // Reset under the same lock as the read, so no held-back entry is counted twice.
    log.dropped = 0;
  }
  return events;
}

std::string PageLogStore::console_report(const std::string& pane, std::optional<std::uint64_t> mark, std::size_t limit) const {
  std::vector<std::string> texts;
  std::uint64_t lost = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = panes_.find(pane);
    if (it == panes_.end()) return {};
    const PageLog& log = it->second;
    const std::uint64_t from = mark.value_or(log.document_mark);
    for (const auto& entry : log.entries) {
      if (entry.id > from) texts.push_back(entry.text);
    }
    // Counts the ids after the mark: with 3, 5, 9 pushed out and `from` at 5, only 9 was lost.
    lost = static_cast<std::uint64_t>(log.pushed_out.end() - std::upper_bound(log.pushed_out.begin(), log.pushed_out.end(), from));
    // Folded ids are known only by count and greatest id: a mark before the greatest counts them all.
    if (from < log.folded_last) lost += log.folded;
  }
  if (texts.empty()) return {};
  std::string report = mark ? "The page reported since then:\n" : "The page reported:\n";
  // The newest `limit` texts are kept: 12 texts with a limit of 10 skip the first 2, and with 3
  // lost besides, the note says 5.
  const std::size_t over = texts.size() >= limit ? texts.size() - limit : 0;
  if (const std::uint64_t left_out = lost + over; left_out != 0) {
    report += "- (" + std::to_string(left_out) + " earlier ones are left out: browser_console lists them)\n";
  }
  for (std::size_t i = over; i < texts.size(); ++i) report += "- " + texts[i] + "\n";
  return report;
}

}  // namespace zuvo::browser
