/*
 * Runs one GET and feeds its body to both a file and a running hash. registry_get drives the
 * callbacks of a BodyReceiver, which share the digest, the descriptor and the byte count by
 * reference; the head callback opens the file, so it has to run before a chunk is written. On
 * failure the file stays as far as it was written, and removing it is left to the caller.
 */
#include "extensions/download.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>

#include "common/try.hpp"
#include "extensions/registry_http.hpp"
#include "platform/unique_fd.hpp"
#include "platform/write_all.hpp"

namespace zuvo::extensions {

namespace {

struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string hex_of(const unsigned char* bytes, unsigned int size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

std::error_code download_errno_code() { return {errno, std::generic_category()}; }

}  // namespace

Result<std::string> download_to_file(const std::string& url, const std::filesystem::path& file, std::uint64_t limit) {
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    return fail(CommandError::internal("SHA-256 is not available"));
  }
  platform::UniqueFd out;
  std::uint64_t received = 0;
  BodyReceiver receiver;
  receiver.on_head = [&](const AnswerHead& head) -> Status {
    if (head.content_length && *head.content_length > limit) {
      return fail(CommandError::too_large(url, *head.content_length, limit));
    }
    out.reset(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out) return fail(io_error_at_errno(errno, file));
    return {};
  };
  receiver.on_chunk = [&](std::string_view chunk) -> Status {
    // Counted before the write, so the chunk that crosses the limit never reaches the file, even
    // when no length was announced.
    received += chunk.size();
    if (received > limit) return fail(CommandError::too_large(url, received, limit));
    EVP_DigestUpdate(digest.get(), chunk.data(), chunk.size());
    if (auto wrote = platform::write_all(out.get(), chunk); !wrote) {
      return fail(CommandError::io(std::error_code(wrote.error(), std::generic_category())));
    }
    return {};
  };
  receiver.on_broken = [](const std::string& text) {
    return CommandError::network("the download broke off: " + text);
  };
  TRY(registry_get(url, receiver));
  // release() gives up ownership first, so the destructor does not close the descriptor again. The
  // result is checked because some file systems report a failed write only at close.
  if (::close(out.release()) != 0) return fail(CommandError::io(download_errno_code()));
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(digest.get(), bytes, &size);
  return hex_of(bytes, size);
}

}  // namespace zuvo::extensions
