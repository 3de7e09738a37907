// A DevTools protocol client over a pipe pair: NUL-framed JSON messages, calls matched to their
// answers by id, events handed on with their session. Answers and events are delivered on the
// pipe's reader thread; a closed pipe fails every pending call at once and every later call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.hpp"

namespace zuvo::browser {

// The outcome of one call: success with the method's result object as JSON text, or failure with
// a one-line message.
struct DevToolsAnswer {
  bool ok = false;
  std::string text;
};

using DevToolsCompletion = std::function<void(DevToolsAnswer)>;

struct DevToolsEvent {
  std::string method;
  nlohmann::json params;  // an object; null when absent
  std::string session;    // empty for the browser's own session
};

struct DevToolsSinks {
  std::function<void(DevToolsEvent)> event;
  std::function<void()> closed;  // once, after the last answer or event
};

inline constexpr std::string_view kPipeClosedText = "the browser closed";

class DevToolsPipe {
 public:
  // Starts the reader thread ("zuvo-cdp-read"); none when it cannot start.
  static std::unique_ptr<DevToolsPipe> start(platform::UniqueFd to_browser, platform::UniqueFd from_browser,
                                             DevToolsSinks sinks);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Sends `method` with `params` (an object; written compact with sorted keys) to `session`
  // (empty: the browser). `done` runs exactly once: with the answer on the reader thread, or at
  // once when the pipe is closed. An empty `done` drops the answer.
  void call(std::string_view method, const nlohmann::json& params, std::string_view session, DevToolsCompletion done);

  bool closed() const;

  struct Shared;

 private:
  explicit DevToolsPipe(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

// The frame text of one call, as written to the pipe (without the NUL).
std::string devtools_call_text(std::uint64_t id, std::string_view method, const nlohmann::json& params,
                               std::string_view session);

// Replaces every `\u` escape of a lone surrogate with `\ufffd` and every ill-formed UTF-8 sequence
// with U+FFFD, so that a message a strict JSON reader refuses can still be read.
std::string repair_json_text(std::string_view text);

}  // namespace zuvo::browser
