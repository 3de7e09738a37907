/*
 * Makes the ids and folder names used for worktrees, and compares paths. Names are reduced to
 * ASCII letters, digits and hyphens. Path comparisons go through path_key so that a trailing slash
 * makes no difference; same_path also resolves links, whereas repo_relative_path compares text
 * alone.
 */
#include "git/worktree_names.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

#include "common/text.hpp"
#include "common/utf8.hpp"
#include "platform/random.hpp"
#include "workspace/paths.hpp"

namespace zuvo::git {

namespace fs = std::filesystem;

namespace {

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string sha256_prefix_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  std::string out;
  char pair[3];
  // Four bytes give eight hex digits.
  for (int i = 0; i < 4; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[static_cast<std::size_t>(i)]);
    out += pair;
  }
  return out;
}

}  // namespace

Status validate_worktree_id(std::string_view id) {
  bool ok = id.size() >= 4 && id.size() <= 40;
  for (char c : id) ok = ok && (is_ascii_alnum(static_cast<unsigned char>(c)) || c == '-');
  if (!ok) return fail(CommandError::invalid_input("not a worktree or mission id: " + quoted_text(id)));
  return {};
}

std::string new_short_id() { return platform::random_uuid_hex().substr(0, 8); }

// A run of other characters becomes one hyphen, and none is put at the start: "Code Review #2"
// gives "code-review-2". The limit of 24 counts hyphens too.
std::string owner_slug(std::string_view owner) {
  std::string slug;
  std::size_t count = 0;
  bool after_other = false;
  for (char32_t c : code_points(unicode_lower(owner))) {
    if (count >= 24) break;
    if (c < 0x80 && is_ascii_alnum(c)) {
      slug.push_back(static_cast<char>(c));
      ++count;
      after_other = false;
    } else if (!after_other && count > 0) {
      slug.push_back('-');
      ++count;
      after_other = true;
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug.empty() ? "agent" : slug;
}

// The hash covers the whole path, so two repositories named "app" in different folders get
// different names. "/src/My App" gives "my-app-" and eight hex digits.
std::string repo_folder_id(const fs::path& repo_root) {
  std::string name;
  std::size_t count = 0;
  // path_key must drop a trailing slash first, since filename() would be empty with it.
  for (char32_t c : code_points(workspace::path_text(fs::path(path_key(repo_root)).filename()))) {
    if (count++ >= 32) break;
    if (c >= 'A' && c <= 'Z') name.push_back(static_cast<char>(c - 'A' + 'a'));
    else if (c < 0x80 && is_ascii_alnum(c)) name.push_back(static_cast<char>(c));
    else name.push_back('-');
  }
  auto first = name.find_first_not_of('-');
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of('-') - first + 1);
  return name + "-" + sha256_prefix_hex(path_key(repo_root));
}

std::string path_key(const fs::path& path) {
  std::string text = workspace::path_text(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool is_existing_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// A path that cannot be resolved, such as a deleted folder, comes back unchanged, so same_path can
// still compare it as text.
fs::path canonical_or_self(const fs::path& path) {
  std::error_code error;
  auto canonical = fs::canonical(path, error);
  return error ? path : canonical;
}

bool same_path(const fs::path& a, const fs::path& b) {
  return path_key(canonical_or_self(a)) == path_key(canonical_or_self(b));
}

std::string repo_relative_path(const fs::path& root, std::string_view path) {
  std::string key = path_key(root);
  // The added slash keeps "/repo2/a" from matching the root "/repo"; the root "/" already ends in
  // one.
  std::string prefix = key == "/" ? key : key + "/";
  if (path.size() > 1 && path.back() == '/' && std::string_view(path).substr(0, path.size() - 1) == key) return "";
  if (path == key) return "";
  if (path.starts_with(prefix)) return std::string(path.substr(prefix.size()));
  return std::string(path);
}

}  // namespace zuvo::git
