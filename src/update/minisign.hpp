// Minisign signatures checked with OpenSSL: Ed25519 over the file ("Ed") or over its BLAKE2b-512
// ("ED"), the key id of the signature equal to the key's, and the global signature over the
// signature and the trusted comment. Releases state their version in the trusted comment as the
// token `version:<X.Y.Z>`, which must equal the version the manifest announces.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zuvo::update {

// `public_key` is the key line of a minisign public key, or the key file's text, either plainly or
// in base64; `signature` is the text of a .minisig file, plainly or in base64. The error is the
// updater's text, for update_error_text.
std::expected<void, std::string> minisign_verify(std::string_view data, std::string_view signature,
                                                 std::string_view public_key, std::string_view version);

// The same check of a file on disk: an "ED" signature's hash is computed as the file is read, so
// the file is never held whole; a legacy "Ed" signature signs the file itself, which is read whole.
std::expected<void, std::string> minisign_verify_file(const std::filesystem::path& file,
                                                      std::string_view signature, std::string_view public_key,
                                                      std::string_view version);

}  // namespace zuvo::update
