#include "extensions/registry_http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "common/try.hpp"

namespace zuvo::extensions {

namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kReadTimeoutSeconds = 60;
constexpr long kMaxRedirects = 5;
constexpr long kReceiveBuffer = 1L << 17;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One handle per pool thread, reset between requests, so idle connections are reused.
CURL* thread_handle() {
  thread_local std::unique_ptr<CURL, EasyDeleter> handle;
  if (!handle) {
    global_init_once();
    handle.reset(curl_easy_init());
  } else {
    curl_easy_reset(handle.get());
  }
  return handle.get();
}

struct Exchange {
  CURL* curl = nullptr;
  BodyReceiver* receiver = nullptr;
  bool head_sent = false;
  std::optional<CommandError> stopped;
};

AnswerHead head_of(CURL* curl) {
  AnswerHead head;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) head.content_type = type;
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
    head.content_length = static_cast<std::uint64_t>(length);
  }
  return head;
}

bool send_head(Exchange& exchange) {
  if (exchange.head_sent) return true;
  exchange.head_sent = true;
  if (auto status = exchange.receiver->on_head(head_of(exchange.curl)); !status) {
    exchange.stopped = status.error();
    return false;
  }
  return true;
}

size_t receive(char* data, size_t size, size_t count, void* target) {
  auto& exchange = *static_cast<Exchange*>(target);
  if (!send_head(exchange)) return 0;
  if (auto status = exchange.receiver->on_chunk({data, size * count}); !status) {
    exchange.stopped = status.error();
    return 0;
  }
  return size * count;
}

}  // namespace

Status registry_get(const std::string& url, BodyReceiver& receiver) {
  CURL* curl = thread_handle();
  if (!curl) return fail(CommandError::network("could not reach the registry: the web client could not start"));
  Exchange exchange{.curl = curl, .receiver = &receiver, .head_sent = false, .stopped = std::nullopt};
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // An empty proxy switches off every proxy, including those named by the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZUVOFORGE/" ZUVO_VERSION);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);

  CURLcode code = curl_easy_perform(curl);
  if (exchange.stopped) return fail(*exchange.stopped);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  std::string description = error_text[0] ? error_text : curl_easy_strerror(code);
  if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && status >= 400)) {
    if (status == 404) return fail(CommandError::not_found(url));
    return fail(CommandError::network("the registry answered " + std::to_string(status) + " for " + url));
  }
  if (code != CURLE_OK) {
    // A head that arrived and was taken means the body broke off; else nothing usable came.
    if (exchange.head_sent || (status > 0 && status < 300)) return fail(receiver.on_broken(description));
    return fail(CommandError::network("could not reach the registry: " + description));
  }
  if (!send_head(exchange)) return fail(*exchange.stopped);
  return {};
}

Result<LimitedAnswer> registry_get_limited(const std::string& url, std::uint64_t limit) {
  LimitedAnswer answer;
  BodyReceiver receiver;
  receiver.on_head = [&](const AnswerHead& head) -> Status {
    answer.head = head;
    return {};
  };
  receiver.on_chunk = [&](std::string_view chunk) -> Status {
    // Reading stops one byte past the limit, whatever the server announces.
    if (answer.body.size() + chunk.size() > limit) {
      return fail(CommandError::too_large(url, limit + 1, limit));
    }
    answer.body.append(chunk);
    return {};
  };
  TRY(registry_get(url, receiver));
  return answer;
}

}  // namespace zuvo::extensions
