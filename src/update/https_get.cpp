#include "update/https_get.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>

#include "common/text.hpp"

namespace zuvo::update {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
  const GetRequest* request = nullptr;
  GetReply reply;
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  std::optional<std::string> refused;  // why the transfer was cut short by us
};

bool success(long status) { return status >= 200 && status < 300; }

std::string cap_text(std::uint64_t cap) {
  std::string size = cap % (1u << 20) == 0 ? std::to_string(cap >> 20) + " MiB" : std::to_string(cap) + " bytes";
  return "The download is larger than the " + size + " an update may have";
}

size_t on_header(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or an interim one) starts afresh.
    transfer.total.reset();
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    std::string_view code = line.substr(first + 1, second == std::string_view::npos ? 3 : second - first - 1);
    std::from_chars(code.data(), code.data() + code.size(), transfer.reply.status);
    transfer.reply.reason = second == std::string_view::npos ? "" : std::string(trim_any(line.substr(second + 1), kSpaceTabLineEnds));
    return size * count;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  std::string name(line.substr(0, colon));
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name != "content-length") return size * count;
  auto value = trim_any(line.substr(colon + 1), kSpaceTabLineEnds);
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size()) return size * count;
  transfer.total = length;
  if (success(transfer.reply.status) && length > transfer.request->max_bytes) {
    transfer.refused = cap_text(transfer.request->max_bytes);
    return 0;
  }
  // One allocation for the announced body instead of a copy at every doubling.
  if (success(transfer.reply.status)) transfer.reply.body.reserve(length);
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* target) {
  auto& transfer = *static_cast<Transfer*>(target);
  std::size_t length = size * count;
  // A redirect's own body and a failed answer's are not the download.
  if (transfer.reply.status >= 300 && transfer.reply.status < 400) return length;
  if (!success(transfer.reply.status)) return 0;
  transfer.received += length;
  if (transfer.received > transfer.request->max_bytes) {
    transfer.refused = cap_text(transfer.request->max_bytes);
    return 0;
  }
  if (transfer.request->on_chunk) transfer.request->on_chunk(length, transfer.total);
  transfer.reply.body.append(data, length);
  return length;
}

// The updater's words for a transport failure; the update error rules look for them.
std::string transport_error(CURLcode code, const std::string& url, const char* detail) {
  std::string text = *detail ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "dns error: " + text;
    case CURLE_COULDNT_CONNECT:
      return "tcp connect error: " + text;
    case CURLE_OPERATION_TIMEDOUT:
      return "operation timed out: " + text;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "The download address must use a secure protocol like `https`: " + url;
    default:
      return "error sending request for url (" + url + "): " + text;
  }
}

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<GetReply, std::string> https_get(const GetRequest& request) {
  if (!request.url.starts_with("https://")) {
    return std::unexpected("The configured updater endpoint must use a secure protocol like `https`.");
  }
  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected("error sending request: the HTTPS client could not start");
  CURL* curl = handle.get();

  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  if (!headers) return std::unexpected("error sending request: out of memory");

  Transfer transfer{.request = &request};
  char detail[CURL_ERROR_SIZE] = {};
  const std::string agent = "ZUVOFORGE/" ZUVO_VERSION " updater";
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  if (request.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, request.ca_file->c_str());
  const long timeout_ms = std::chrono::duration_cast<std::chrono::milliseconds>(kRequestTimeout).count();
  if (request.whole_timeout) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  } else {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kRequestTimeout.count()));
  }

  CURLcode code = curl_easy_perform(curl);
  if (transfer.refused) return std::unexpected(*transfer.refused);
  if (code == CURLE_FILESIZE_EXCEEDED) return std::unexpected(cap_text(request.max_bytes));
  if (transfer.reply.status != 0 && !success(transfer.reply.status)) {
    transfer.reply.body.clear();
    return transfer.reply;
  }
  if (code != CURLE_OK) return std::unexpected(transport_error(code, request.url, detail));
  return std::move(transfer.reply);
}

std::string status_text(const GetReply& reply) {
  std::string text = std::to_string(reply.status);
  if (!reply.reason.empty()) text += " " + reply.reason;
  return text;
}

}  // namespace zuvo::update
