#include "tools/http_transport.hpp"

#include <curl/curl.h>

#include <mutex>

#include "common/json_depth.hpp"
#include "common/text.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"
#include "platform/named_thread.hpp"
#include "tools/event_stream.hpp"

namespace zuvo::tools {

namespace {

constexpr std::size_t kBodyCap = 32 * 1024 * 1024;
constexpr std::size_t kDetailBytes = 400;
constexpr long kConnectTimeoutS = 15;
// Each wait for data from the server: a stream silent this long counts as broken.
constexpr long kReadTimeoutS = 900;
constexpr long kDeleteTimeoutMs = 5000;

void curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHandle {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    if (headers) curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }
};

// Later headers of the same name (ASCII case aside) replace earlier ones.
void header_set(std::vector<std::pair<std::string, std::string>>& list, std::string name, std::string value) {
  std::erase_if(list, [&](const auto& entry) { return ascii_iequal(entry.first, name); });
  list.emplace_back(std::move(name), std::move(value));
}

std::vector<std::pair<std::string, std::string>> request_headers(HttpState& state) {
  auto list = state.headers;
  {
    std::lock_guard lock(state.session_mutex);
    if (state.session_id) header_set(list, "Mcp-Session-Id", *state.session_id);
  }
  {
    std::lock_guard lock(state.version_mutex);
    if (state.protocol_version) header_set(list, "MCP-Protocol-Version", *state.protocol_version);
  }
  return list;
}

void common_options(CurlHandle& handle, HttpState& state, const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    handle.headers = curl_slist_append(handle.headers, (name + ": " + value).c_str());
  }
  auto* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_URL, state.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kReadTimeoutS);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
}

// What one post learns while its answer arrives.
struct PostState {
  HttpState* transport = nullptr;
  bool initialize = false;
  long status = 0;
  std::vector<std::pair<std::string, std::string>> answer_headers;  // names lower-cased
  bool decided = false;  // the body's kind is chosen at its first byte
  bool event_stream = false;
  bool discard = false;
  std::string body;
  bool too_large = false;
  bool too_deep = false;  // a message nested past the limit: the session ends
  std::optional<std::string> stream_error;
  std::optional<EventStreamReader> stream;

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : answer_headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
  std::string content_type() const {
    auto value = header("content-type");
    if (!value) return "text/plain";
    return ascii_lower(value->substr(0, value->find(';')));
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& post = *static_cast<PostState*>(user);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    post.answer_headers.clear();
    auto space = line.find(' ');
    post.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  auto value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  post.answer_headers.emplace_back(ascii_lower(line.substr(0, colon)), std::string(value));
  return size * count;
}

bool valid_session_id(std::string_view id) {
  if (id.empty() || id.size() > 1024) return false;
  for (char c : id) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

// The session of an initialize answer, kept before its body is read: an event stream delivers the
// answer while it is still open, and the client's next posts must already carry the session.
void session_keep(const PostState& post) {
  if (!post.initialize || post.status < 200 || post.status >= 300) return;
  auto session = post.header("mcp-session-id");
  if (!session) return;
  auto value = std::string(trim_ascii_space(*session));
  if (!valid_session_id(value)) return;
  std::lock_guard lock(post.transport->session_mutex);
  post.transport->session_id = value;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& post = *static_cast<PostState*>(user);
  std::string_view chunk(data, size * count);
  if (!post.decided) {
    post.decided = true;
    session_keep(post);
    post.discard = post.status == 202 || post.status == 204;
    post.event_stream = post.status < 400 && post.content_type() == "text/event-stream";
    if (post.event_stream) {
      auto* transport = post.transport;
      post.stream.emplace([transport, &post](std::string event) {
        if (post.too_deep) return;
        auto value = json_parse_bounded(event);
        if (value) {
          deliver_incoming(std::move(*value), transport->on_event);
        } else if (value.error() == JsonRefusal::TooDeep) {
          post.too_deep = true;
        } else {
          transport->on_event(TransportLog{log_line_cut("[event, not a message] " + event)});
        }
      });
    }
  }
  if (post.discard) return chunk.size();
  if (post.event_stream) {
    if (auto error = post.stream->feed(chunk)) {
      post.stream_error = *error;
      return 0;
    }
    return post.too_deep ? 0 : chunk.size();
  }
  if (post.status >= 400) {
    post.body.append(chunk.substr(0, kDetailBytes - std::min(kDetailBytes, post.body.size())));
    return chunk.size();
  }
  if (post.body.size() + chunk.size() > kBodyCap) {
    post.too_large = true;
    return 0;
  }
  post.body.append(chunk);
  return chunk.size();
}

// Ends a post whose connection was closed.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<PostState*>(user)->transport->closed.load() ? 1 : 0;
}

void request_failed(HttpState& state, const std::optional<nlohmann::json>& id, RequestFailure failure) {
  if (id) {
    state.on_event(TransportRequestFailed{std::move(failure), *id});
  } else {
    state.on_event(TransportLog{"[zuvo] " + failure.display()});
  }
}

RequestFailure failed(std::string text) { return {RequestFailure::Kind::Failed, std::move(text)}; }

// A server that sends a message too deep to read is broken: its request fails and the session ends.
void message_too_deep(HttpState& state, const std::optional<nlohmann::json>& id) {
  request_failed(state, id, failed(std::string(kMessageTooDeep)));
  state.on_event(TransportClosed{std::string(kMessageTooDeep)});
}

}  // namespace

bool header_value_allowed(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

CommandError header_value_refused(std::string_view name) {
  return CommandError::invalid_input("the value of the header " + std::string(name) +
                                     " cannot contain a line break or NUL");
}

Result<std::shared_ptr<HttpTransport>> http_connect(std::string_view url,
                                                    std::vector<std::pair<std::string, std::string>> headers,
                                                    TransportSink on_event) {
  auto trimmed = trimmed_text(url);
  if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) {
    return fail(CommandError::invalid_input("the server URL must start with http:// or https://"));
  }
  // Values saved before they were checked are refused here, never sent.
  for (const auto& [name, value] : headers) {
    if (!header_value_allowed(value)) {
      return fail(CommandError::invalid_input(header_value_refused(name).detail() +
                                              ". Edit the server and enter it again."));
    }
  }
  curl_ready();
  auto state = std::make_shared<HttpState>();
  state->url = std::move(trimmed);
  state->headers = std::move(headers);
  state->on_event = std::move(on_event);
  return std::make_shared<HttpTransport>(std::move(state));
}

void http_post(const std::shared_ptr<HttpState>& state, const nlohmann::json& message) {
  std::optional<nlohmann::json> id;
  bool initialize = false;
  if (message.is_object() && message.contains("id") && message.contains("method")) id = message["id"];
  if (message.is_object()) initialize = message.value("method", nlohmann::json(nullptr)) == "initialize";
  auto body = message.dump();

  CurlHandle handle;
  if (!handle.curl) {
    request_failed(*state, id, failed("Could not reach the server: the HTTP client could not be made"));
    return;
  }
  auto headers = request_headers(*state);
  header_set(headers, "Content-Type", "application/json");
  header_set(headers, "Accept", "application/json, text/event-stream");
  common_options(handle, *state, headers);
  // A large body goes out at once, without waiting for "100 Continue".
  handle.headers = curl_slist_append(handle.headers, "Expect:");
  curl_easy_setopt(handle.curl, CURLOPT_HTTPHEADER, handle.headers);
  PostState post;
  post.transport = state.get();
  post.initialize = initialize;
  auto* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &post);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &post);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &post);
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  CURLcode code = curl_easy_perform(curl);
  auto curl_text = [&] { return error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code)); };

  // A post ended by the close reports nothing: the connection has already ended for its client.
  if (code == CURLE_ABORTED_BY_CALLBACK && state->closed.load()) return;
  if (post.status == 0) {
    request_failed(*state, id, failed("Could not reach the server: " + curl_text()));
    return;
  }
  if (post.status == 401 || post.status == 403) {
    auto challenge = post.header("www-authenticate");
    request_failed(*state, id,
                   {RequestFailure::Kind::Refused,
                    "The server refused the request (" + std::to_string(post.status) + ")" +
                        (challenge ? " (" + *challenge + ")" : std::string()) +
                        ". Add the header it needs (for example Authorization) to this server's configuration."});
    return;
  }
  bool has_session = false;
  {
    std::lock_guard lock(state->session_mutex);
    has_session = state->session_id.has_value();
  }
  if (post.status == 404 && has_session && !initialize) {
    request_failed(*state, id, {RequestFailure::Kind::SessionEnded, ""});
    state->on_event(TransportClosed{"the server ended the session (404)"});
    return;
  }
  if (post.status >= 400) {
    auto detail = trim_ascii_space(post.body);
    std::string text = "The server answered " + std::to_string(post.status);
    if (!detail.empty() && is_valid_utf8(post.body)) text += ": " + std::string(detail);
    request_failed(*state, id, failed(std::move(text)));
    return;
  }
  session_keep(post);  // an answer without a body
  if (post.status == 202 || post.status == 204) return;
  if (post.too_deep) {
    message_too_deep(*state, id);
    return;
  }
  if (post.event_stream) {
    auto error = post.stream_error;
    if (!error && code != CURLE_OK) error = curl_text();
    if (!error) error = post.stream->finish();
    if (error) request_failed(*state, id, failed("The event stream broke off: " + *error));
    return;
  }
  if (post.too_large) {
    request_failed(*state, id, failed("The answer is too large."));
    return;
  }
  if (code != CURLE_OK) {
    request_failed(*state, id, failed("Could not read the answer: " + curl_text()));
    return;
  }
  if (!is_valid_utf8(post.body)) {
    request_failed(*state, id, failed("Could not read the answer: the answer is not valid UTF-8"));
    return;
  }
  if (trim_ascii_space(post.body).empty()) {
    if (id) request_failed(*state, id, failed("The server answered a request with an empty body."));
    return;
  }
  if (!json_depth_within(post.body)) {
    message_too_deep(*state, id);
    return;
  }
  try {
    deliver_incoming(nlohmann::json::parse(post.body), state->on_event);
  } catch (const nlohmann::json::exception& error) {
    request_failed(*state, id, failed("The server's answer is not JSON (" + post.content_type() + "): " + error.what()));
  }
}

Status HttpTransport::send(const nlohmann::json& message) {
  if (state_->closed.load()) return fail(CommandError::conflict("The server is stopped."));
  auto started = platform::start_named_thread("zuvo-mcp-http", [state = state_, message] { http_post(state, message); });
  if (!started) return fail(CommandError::internal(started.error().detail()));
  return {};
}

void HttpTransport::set_protocol_version(const std::string& version) {
  std::lock_guard lock(state_->version_mutex);
  state_->protocol_version = version;
}

void HttpTransport::close() {
  if (state_->closed.exchange(true)) return;
  bool has_session = false;
  {
    std::lock_guard lock(state_->session_mutex);
    has_session = state_->session_id.has_value();
  }
  if (has_session) {
    (void)platform::start_named_thread("zuvo-mcp-end", [state = state_] {
      CurlHandle handle;
      if (!handle.curl) return;
      common_options(handle, *state, request_headers(*state));
      curl_easy_setopt(handle.curl, CURLOPT_CUSTOMREQUEST, "DELETE");
      curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t count, void*) {
        return size * count;
      });
      curl_easy_setopt(handle.curl, CURLOPT_TIMEOUT_MS, kDeleteTimeoutMs);
      (void)curl_easy_perform(handle.curl);
    });
  }
  state_->on_event(TransportClosed{"stopped"});
}

}  // namespace zuvo::tools
