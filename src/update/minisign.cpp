/*
 * Checks a signature in three stages: both texts are parsed and their key ids matched, the signed
 * message is built, and the signatures and the stated version are verified. The algorithm tag
 * found while parsing decides the message, either the data itself or its hash, so parsing has to
 * come first. The in-memory and the on-disk entry points differ only in how they build that
 * message and share the stages around it. Errors travel up as text, and the first one ends the
 * check.
 */
#include "update/minisign.hpp"

#include <fcntl.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "common/base64.hpp"
#include "common/text.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::update {

namespace {

constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;
constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it is the comment text that the global
// signature covers.
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::string_view kVersionToken = "version:";

const std::string kBadEncoding = "Invalid encoding in minisign data";

// Both fields hold raw bytes, 8 and 32 of them once parsed.
struct PublicKey {
  std::string key_id;
  std::string key;
};

// The signatures are raw bytes, 64 each. `prehashed` is true for "ED" and tells the callers which
// message to build.
struct Signature {
  bool prehashed = false;
  std::string key_id;
  std::string signature;
  std::string trusted_comment;
  std::string global_signature;
};

// Minisign's own file text, or the same text wrapped in base64 as update manifests carry it.
std::string unwrapped(std::string_view text) {
  text = trim_any(text, kSpaceTabLineEnds);
  if (text.starts_with(kUntrusted)) return std::string(text);
  // Valid base64 alone is not enough, since a bare key line decodes too. That one yields bytes
  // starting with "Ed", not the comment, so the text is returned as it came.
  if (auto decoded = base64_decode_strict(text); decoded && std::string_view(*decoded).starts_with(kUntrusted)) {
    return *decoded;
  }
  return std::string(text);
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  std::string file = unwrapped(text);
  auto lines = split_lines(file);
  // Without a comment line the whole text is taken as the key line.
  std::string_view key_line = trim_any(file, kSpaceTabLineEnds);
  if (!lines.empty() && lines[0].starts_with(kUntrusted)) {
    if (lines.size() < 2) return std::unexpected(kBadEncoding);
    key_line = trim_any(lines[1], kSpaceTabLineEnds);
  }
  auto decoded = base64_decode_strict(key_line);
  // The decoded line is tag, key id and key: 2 + 8 + 32 = 42 bytes. The exact size makes the fixed
  // offsets below valid.
  if (!decoded || decoded->size() != 2 + kKeyIdSize + kPublicKeySize) return std::unexpected(kBadEncoding);
  if (decoded->compare(0, 2, "Ed") != 0) return std::unexpected("Unexpected signature algorithm");
  return PublicKey{decoded->substr(2, kKeyIdSize), decoded->substr(2 + kKeyIdSize)};
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  std::string file = unwrapped(text);
  auto lines = split_lines(file);
  // The four lines are untrusted comment, signature, trusted comment and global signature. The
  // count is tested first, so the indexes used here and below exist.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected(kBadEncoding);
  }
  auto body = base64_decode_strict(trim_any(lines[1], kSpaceTabLineEnds));
  auto global = base64_decode_strict(trim_any(lines[3], kSpaceTabLineEnds));
  // The signature line decodes to 2 + 8 + 64 = 74 bytes; the global signature is a bare 64, with
  // no tag or key id.
  if (!body || body->size() != 2 + kKeyIdSize + kSignatureSize || !global || global->size() != kSignatureSize) {
    return std::unexpected(kBadEncoding);
  }
  Signature signature;
  std::string_view algorithm(body->data(), 2);
  if (algorithm == "ED") {
    signature.prehashed = true;
  } else if (algorithm != "Ed") {
    return std::unexpected("Unexpected signature algorithm");
  }
  signature.key_id = body->substr(2, kKeyIdSize);
  signature.signature = body->substr(2 + kKeyIdSize);
  // Not trimmed, unlike the base64 lines: the global signature covers these bytes, so dropping a
  // trailing space would make it fail.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  signature.global_signature = std::move(*global);
  return signature;
}

// Lets unique_ptr release the OpenSSL objects on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// False covers both a signature that does not match and an OpenSSL call that failed; callers
// cannot tell them apart.
bool ed25519_verify(const std::string& key, std::string_view message, const std::string& signature) {
  std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 hashes internally. OpenSSL offers it only through the
  // one-shot EVP_DigestVerify, which is why the message has to be in memory as a whole.
  if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

const std::string kHashFailed = "The signature verification failed";

// Returns the 64 raw digest bytes, not hex, since those are the bytes an "ED" signature signs.
std::optional<std::string> blake2b512(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

std::string cannot_read(const std::filesystem::path& file, int error) {
  return "the update file " + file.string() + " could not be read: " + std::strerror(error);
}

// Reads `fd` to its end in blocks, handing each to `consume`; the errno of a failed read.
template <typename Consume>
int read_blocks(int fd, Consume consume) {
  // Large enough that the hash, not the reads, sets the pace.
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got == 0) return 0;
    if (got < 0) {
      // A signal interrupted the call before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      return errno;
    }
    // A refusing consumer is reported as EIO, which leaves callers a single error path; the hash
    // uses it when an update fails.
    if (!consume(std::string_view(block.data(), static_cast<std::size_t>(got)))) return EIO;
  }
}

// What the signature signs: the file's BLAKE2b-512 streamed through the hash, or the whole file
// for a legacy signature.
std::expected<std::string, std::string> signed_message(const std::filesystem::path& file, bool prehashed) {
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(cannot_read(file, errno));
  if (!prehashed) {
    std::string whole;
    // The comma expression appends and then yields true, so reading goes on to the end of the
    // file.
    if (int error = read_blocks(fd.get(), [&](std::string_view block) { return whole.append(block), true; })) {
      return std::unexpected(cannot_read(file, error));
    }
    return whole;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) return std::unexpected(kHashFailed);
  if (int error = read_blocks(fd.get(), [&](std::string_view block) {
        return EVP_DigestUpdate(ctx.get(), block.data(), block.size()) == 1;
      })) {
    return std::unexpected(cannot_read(file, error));
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return std::unexpected(kHashFailed);
  return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

// The value of the one `version:` token of the trusted comment; none when absent, or when two
// tokens disagree.
std::expected<std::string, std::string> signed_version(std::string_view comment) {
  // Walks the comment token by token. In "file:x version:1.4.2" the first separator is at 6, so
  // the next token starts at 7 and gives "1.4.2". Doubled separators only produce empty tokens,
  // which are passed over.
  std::optional<std::string> found;
  std::size_t start = 0;
  while (start < comment.size()) {
    auto end = comment.find_first_of(" \t", start);
    auto token = comment.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (token.starts_with(kVersionToken)) {
      std::string value(token.substr(kVersionToken.size()));
      // Repeating the same version is accepted; "version:1.4.2 version:1.5.0" is refused, as
      // neither could be preferred.
      if (found && *found != value) return std::unexpected("The update signature states two versions: " + *found + " and " + value);
      found = std::move(value);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A bare `version:` with nothing after it is treated like a missing token.
  if (!found || found->empty()) {
    return std::unexpected(
        "The update signature does not state the version it was signed for (no `version:` token in its trusted "
        "comment), so it cannot be installed.");
  }
  return *found;
}

struct ParsedPair {
  PublicKey key;
  Signature signature;
};

std::expected<ParsedPair, std::string> parse_pair(std::string_view signature_text, std::string_view public_key_text) {
  auto key = parse_public_key(public_key_text);
  if (!key) return std::unexpected(key.error());
  auto signature = parse_signature(signature_text);
  if (!signature) return std::unexpected(signature.error());
  // Compared before any hashing, so a signature from another key gets its own message and not a
  // general verification failure.
  if (signature->key_id != key->key_id) {
    return std::unexpected("The signature was created with a different key than the one provided");
  }
  return ParsedPair{std::move(*key), std::move(*signature)};
}

// `message` is what the signature signs: the file, or its BLAKE2b-512 for "ED".
std::expected<void, std::string> verify_signed(const ParsedPair& pair, std::string_view message,
                                               std::string_view version) {
  const auto& [key, signature] = pair;
  if (!ed25519_verify(key.key, message, signature.signature)) return std::unexpected(kHashFailed);
  // The trusted comment is only trusted once the global signature holds.
  std::string signed_comment = signature.signature + signature.trusted_comment;
  // The signed bytes are the 64 raw signature bytes followed directly by the comment text. This
  // ties the comment to this one signature, so a comment taken from another release does not pass.
  if (!ed25519_verify(key.key, signed_comment, signature.global_signature)) {
    return std::unexpected("The signature verification failed: the trusted comment was altered");
  }
  auto stated = signed_version(signature.trusted_comment);
  if (!stated) return std::unexpected(stated.error());
  // An exact text comparison, without version parsing: "v1.4.0" does not equal "1.4.0".
  if (*stated != version) {
    return std::unexpected("The update was signed for version " + *stated + ", but the endpoint announced version " +
                           std::string(version) +
                           ". The endpoint response may have been tampered with to force installing a different "
                           "release.");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> minisign_verify(std::string_view data, std::string_view signature_text,
                                                 std::string_view public_key_text, std::string_view version) {
  auto pair = parse_pair(signature_text, public_key_text);
  if (!pair) return std::unexpected(pair.error());
  // A legacy signature signs the data itself, so it is passed on without hashing.
  if (!pair->signature.prehashed) return verify_signed(*pair, data, version);
  auto digest = blake2b512(data);
  if (!digest) return std::unexpected(kHashFailed);
  return verify_signed(*pair, *digest, version);
}

std::expected<void, std::string> minisign_verify_file(const std::filesystem::path& file,
                                                      std::string_view signature_text,
                                                      std::string_view public_key_text, std::string_view version) {
  // Parsed before the file is opened: a malformed signature costs no read, and the tag decides how
  // the file is read.
  auto pair = parse_pair(signature_text, public_key_text);
  if (!pair) return std::unexpected(pair.error());
  auto message = signed_message(file, pair->signature.prehashed);
  if (!message) return std::unexpected(message.error());
  return verify_signed(*pair, *message, version);
}

}  // namespace zuvo::update
