/*
 * Encodes form fields and performs one blocking libcurl exchange. Each call builds its own handle
 * and header list, owned by smart pointers so that early returns free them. The reply keeps three
 * outcomes apart: no status, a status with a broken body, and a full answer.
 */
#include "github/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zuvo::github {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void global_init_once() {
  static std::once_flag once;
  // Global setup has to finish before the first handle is made, and call_once holds even when
  // several threads send their first request together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t append_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // Curl aborts the transfer if the count returned differs from the count it passed in.
  return size * count;
}

// Small enough to write by hand and avoids a handle just for escaping.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

void append_encoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Bytes are read as unsigned so that those from 0x80 up index kHex correctly: 0xC3 gives "%C3".
  // As a whole, "a b&c" becomes "a+b%26c".
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append_encoded(out, name);
    out += '=';
    append_encoded(out, value);
  }
  return out;
}

HttpReply http_send(const HttpRequest& request) {
  global_init_once();
  HttpReply reply;
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return reply;
  CURL* curl = handle.get();

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    // On failure the old list is still owned and gets freed. On success it is part of the grown
    // list, so it must be released before the reset, which would otherwise free it.
    if (!grown) return reply;
    (void)headers.release();
    headers.reset(grown);
  }
  // curl adds "Expect: 100-continue" to some POSTs; GitHub needs none of it.
  if (request.body) {
    // A header name with nothing after the colon tells curl to drop that header.
    curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
    if (!grown) return reply;
    (void)headers.release();
    headers.reset(grown);
  }

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy switches off every proxy, including those named by the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body ? request.body->size() : 0));
    // Curl keeps this pointer without copying the bytes, so the request must stay unchanged until
    // the transfer ends; the header list is held by pointer too.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body ? request.body->c_str() : "");
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  reply.status = status;
  // A time-out halfway through the body leaves a status and a partial body, so the error is
  // recorded beside them. Without a status the reply is just 0 and an empty body.
  if (code != CURLE_OK && status != 0) reply.body_error = curl_easy_strerror(code);
  if (status == 0) reply.body.clear();
  return reply;
}

}  // namespace zuvo::github
