/*
 * Sends DevTools calls as NUL-ended JSON and matches what comes back to the waiting callers.
 * call() files a completion under a new id and then writes the frame; the reader thread cuts the
 * incoming bytes into messages, and handle_message runs the completion of an answer or passes an
 * event to the sink. Both sides work on one Shared state, where whoever removes a pending entry is
 * the one to run it. When the read loop ends, close_all fails what is left.
 */
#include "browser/devtools_pipe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"
#include "platform/write_all.hpp"

namespace zuvo::browser {

using platform::UniqueFd;

struct DevToolsPipe::Shared {
  DevToolsSinks sinks;
  UniqueFd to_browser;
  UniqueFd from_browser;
  UniqueFd wake_read;
  UniqueFd wake_write;
  std::mutex write_mutex;  // one frame at a time on the pipe
  mutable std::mutex mutex;
  bool closed = false;
  // Starts at 1 because call() uses 0 to mean that no id was given out.
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, DevToolsCompletion> pending;

  // Marks the pipe closed and fails every pending call, outside the lock.
  void close_all() {
    std::map<std::uint64_t, DevToolsCompletion> failing;
    {
      // call() tests `closed` and adds its entry under this same lock, so no entry can slip in
      // after the swap and wait forever.
      std::lock_guard lock(mutex);
      if (closed) return;
      closed = true;
      failing.swap(pending);
    }
    // With the lock released, a completion may itself use call(), which takes the same mutex.
    for (auto& [id, done] : failing) done({false, std::string(kPipeClosedText)});
    if (sinks.closed) sinks.closed();
  }

  // Finds and removes the entry in one locked step, so an answer, a failed write and close_all can
  // compete for a call and only one gets its completion. The others get an empty function, as does
  // an unknown id.
  DevToolsCompletion take(std::uint64_t id) {
    std::lock_guard lock(mutex);
    auto it = pending.find(id);
    if (it == pending.end()) return nullptr;
    auto done = std::move(it->second);
    pending.erase(it);
    return done;
  }
};

namespace {

// The code unit of a `\uXXXX` escape at `at` (pointing at the backslash), or -1.
int escape_unit(std::string_view text, std::size_t at) {
  // The length test comes first, so a position past the end of the text is also answered with -1.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The id of a message the reader refused, read from its leading `{"id":N` as the browser writes it.
std::optional<std::uint64_t> leading_id(std::string_view text) {
  constexpr std::string_view prefix = "{\"id\":";
  if (!text.starts_with(prefix)) return std::nullopt;
  std::uint64_t id = 0;
  std::size_t i = prefix.size();
  // At least one digit is needed: `{"id":12,"result"` gives 12, while an event that starts with
  // another key gives none and is dropped by the caller.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
  return id;
}

std::string error_message(const nlohmann::ordered_json& error) {
  if (error.is_object()) {
    auto message = error.find("message");
    if (message != error.end() && message->is_string() && !message->get_ref<const std::string&>().empty()) {
      return message->get<std::string>();
    }
    // Used when the message is missing, empty or not a string: `{"code":-5}` becomes "the browser
    // refused the call (code -5)".
    auto code = error.find("code");
    if (code != error.end() && code->is_number_integer()) {
      return "the browser refused the call (code " + code->dump() + ")";
    }
  }
  return "the browser refused the call";
}

void handle_message(DevToolsPipe::Shared& shared, std::string_view text) {
  // Copying or writing out a value thousands of levels deep would overflow the stack: refused.
  if (!json_depth_within(text)) {
    if (auto id = leading_id(text)) {
      if (auto done = shared.take(*id)) done({false, json_too_deep("the browser's answer").detail()});
    }
    return;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, and the repair pass is
  // only paid for then. The ordered type keeps the result's keys in the order the browser wrote
  // them.
  nlohmann::ordered_json message = nlohmann::ordered_json::parse(text, nullptr, false);
  if (message.is_discarded()) message = nlohmann::ordered_json::parse(repair_json_text(text), nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    // Unreadable even repaired: its own caller fails now instead of waiting out its time.
    if (auto id = leading_id(text)) {
      if (auto done = shared.take(*id)) done({false, "the browser's answer could not be read"});
    }
    return;
  }
  auto id = message.find("id");
  // A message with an id is handled as an answer only and never reaches the event sink, even when
  // nobody waits for that id.
  if (id != message.end()) {
    if (!id->is_number_unsigned()) return;
    auto done = shared.take(id->get<std::uint64_t>());
    if (!done) return;
    auto error = message.find("error");
    if (error != message.end()) {
      done({false, error_message(*error)});
      return;
    }
    auto result = message.find("result");
    // An answer without a result still succeeds, with an empty object as its text.
    done({true, result != message.end() ? result->dump() : std::string("{}")});
    return;
  }
  auto method = message.find("method");
  if (method == message.end() || !method->is_string() || !shared.sinks.event) return;
  DevToolsEvent event;
  event.method = method->get<std::string>();
  if (auto params = message.find("params"); params != message.end()) event.params = nlohmann::json(*params);
  if (auto session = message.find("sessionId"); session != message.end() && session->is_string()) {
    event.session = session->get<std::string>();
  }
  shared.sinks.event(std::move(event));
}

void read_loop(const std::shared_ptr<DevToolsPipe::Shared>& shared) {
  std::string buffer;
  char chunk[65536];
  while (true) {
    // Waits without a time limit on two descriptors, so the wake pipe can end the loop while the
    // browser is silent.
    pollfd fds[2] = {{shared->from_browser.get(), POLLIN, 0}, {shared->wake_read.get(), POLLIN, 0}};
    int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    ssize_t got = ::read(shared->from_browser.get(), chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means the browser's end of the pipe is closed; other read errors end the loop too.
    if (got <= 0) break;
    // The bytes kept from earlier reads hold no NUL, so the search starts at the new ones. If
    // "ab", NUL, "c" arrives, "ab" is handled and "c" kept; a following "d", NUL then completes
    // "cd".
    std::size_t start = buffer.size();
    buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t from = 0;
    for (std::size_t nul = buffer.find('\0', start); nul != std::string::npos; nul = buffer.find('\0', from)) {
      handle_message(*shared, std::string_view(buffer).substr(from, nul - from));
      from = nul + 1;
    }
    // Erased only after the loop, because the views given to handle_message point into the buffer.
    buffer.erase(0, from);
  }
  shared->close_all();
}

}  // namespace

std::string devtools_call_text(std::uint64_t id, std::string_view method, const nlohmann::json& params,
                               std::string_view session) {
  // Keys in ascending order, as every object the back end writes.
  std::string text = "{\"id\":" + std::to_string(id) + ",\"method\":" + nlohmann::json(std::string(method)).dump() +
                     ",\"params\":" + (params.is_null() ? std::string("{}") : params.dump());
  if (!session.empty()) text += ",\"sessionId\":" + nlohmann::json(std::string(session)).dump();
  text += '}';
  return text;
}

std::string repair_json_text(std::string_view raw) {
  std::string text = is_valid_utf8(raw) ? std::string(raw) : repair_utf8(raw);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    int unit = escape_unit(text, i);
    if (unit < 0) {  // any other escape passes whole, so an escaped backslash is never misread
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int low = escape_unit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
      out += "\\ufffd";
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out += "\\ufffd";
    } else {
      out.append(text, i, 6);
    }
    i += 6;
  }
  return out;
}

std::unique_ptr<DevToolsPipe> DevToolsPipe::start(UniqueFd to_browser, UniqueFd from_browser, DevToolsSinks sinks) {
  auto shared = std::make_shared<Shared>();
  shared->sinks = std::move(sinks);
  shared->to_browser = std::move(to_browser);
  shared->from_browser = std::move(from_browser);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
  shared->wake_read.reset(wake[0]);
  shared->wake_write.reset(wake[1]);
  // The thread's copy of the shared pointer keeps the state alive until read_loop returns, even if
  // the DevToolsPipe goes first.
  auto started = platform::start_named_thread("zuvo-cdp-read", [shared] { read_loop(shared); });
  if (!started) return nullptr;
  return std::unique_ptr<DevToolsPipe>(new DevToolsPipe(shared));
}

DevToolsPipe::~DevToolsPipe() {
  // The reader ends, fails what is pending and reports the close; the sinks must not outlive
  // their owners, so the owner destroys the pipe before them.
  char byte = 0;
  (void)!::write(shared_->wake_write.get(), &byte, 1);
}

bool DevToolsPipe::closed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

void DevToolsPipe::call(std::string_view method, const nlohmann::json& params, std::string_view session,
                        DevToolsCompletion done) {
  if (!done) done = [](DevToolsAnswer) {};  // a call whose answer nobody reads
  std::uint64_t id = 0;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->closed) {
      id = shared_->next_id++;
      // Filed before the frame is written, since the answer can reach the reader thread before the
      // write returns.
      shared_->pending.emplace(id, std::move(done));
    }
  }
  if (id == 0) {
    done({false, std::string(kPipeClosedText)});
    return;
  }
  std::string frame = devtools_call_text(id, method, params, session);
  frame += '\0';
  bool wrote;
  {
    // This lock is separate from `mutex`, so the reader can go on taking answers while a write
    // blocks on a full pipe.
    std::lock_guard lock(shared_->write_mutex);
    wrote = platform::write_all(shared_->to_browser.get(), frame).has_value();
  }
  if (!wrote) {
    // The entry may already be gone if close_all ran in the meantime; the completion is then not
    // run a second time.
    if (auto failed = shared_->take(id)) failed({false, std::string(kPipeClosedText)});
  }
}

}  // namespace zuvo::browser
