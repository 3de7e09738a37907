/*
 * Turns path text from a caller into a real path and decides whether it lies under a workspace
 * root. The resolvers share one order: tidy the text, resolve links through the file system, then
 * compare the result with the roots. Comparing earlier would let a link inside a root lead out of
 * it. The roots are compared as given, so they must already be real paths to match.
 */
#include "workspace/paths.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

#include "common/utf8.hpp"

namespace zuvo::workspace {

namespace fs = std::filesystem;

namespace {

// realpath allocates its result with malloc, so it must go back through free, not delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// realpath(3): every link followed, the path as stored on disk.
std::expected<fs::path, int> real_path(const fs::path& path) {
  std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::unexpected(errno);
  return fs::path(resolved.get());
}

// The components of an absolute path, empty names skipped.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into the argument's text, which must outlive them. "/a//b/" gives "a" and "b".
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Result<fs::path> real_path_at(const fs::path& path) {
  auto real = real_path(path);
  if (!real) return fail(io_error_at_errno(real.error(), path));
  return *real;
}

}  // namespace

std::string path_text(const fs::path& path) { return repair_utf8(path.native()); }

// Works on text only: "/a/./b/../c" becomes "/a/c". A ".." drops the name before it even if that
// name is a link, and one with nothing left to drop is an error, not the root.
Result<fs::path> normalize_absolute_path(std::string_view text) {
  // A NUL would end the C string early, so the system would see a shorter path than the one
  // checked.
  if (text.empty() || text.find('\0') != std::string_view::npos) {
    return fail(CommandError::invalid_input("empty or malformed path"));
  }
  if (text.front() != '/') return fail(CommandError::invalid_input("path must be absolute: " + std::string(text)));
  std::vector<std::string_view> names;
  for (auto name : components(text)) {
    if (name == ".") continue;
    if (name == "..") {
      if (names.empty()) return fail(CommandError::invalid_input("path escapes its root: " + std::string(text)));
      names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  std::string out;
  for (auto name : names) {
    out += '/';
    out += name;
  }
  return fs::path(out.empty() ? "/" : out);
}

// Compares whole names, so "/work/ab" is not inside "/work/a". A path is inside itself, and the
// root "/" has no names and so contains every absolute path.
bool path_is_inside(const fs::path& path, const fs::path& root) {
  auto inner = components(path.native());
  auto outer = components(root.native());
  if (outer.size() > inner.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

// With nested roots the first in the list wins, not the deepest.
std::optional<fs::path> containing_root(Roots roots, const fs::path& path) {
  for (const auto& root : roots) {
    if (path_is_inside(path, root)) return root;
  }
  return std::nullopt;
}

bool is_root(Roots roots, const fs::path& path) {
  auto target = components(path.native());
  for (const auto& root : roots) {
    if (components(root.native()) == target) return true;
  }
  return false;
}

// The path must exist, as realpath fails otherwise. The returned path has its links resolved and
// may differ from the text passed in.
Result<fs::path> resolve_in_workspace(Roots roots, std::string_view text) {
  auto normal = normalize_absolute_path(text);
  if (!normal) return normal;
  auto real = real_path_at(*normal);
  if (!real) return real;
  if (!containing_root(roots, *real)) return fail(CommandError::outside_workspace(std::string(text)));
  return real;
}

// Only the parent must exist; the last name is checked as a name and appended unresolved. Whether
// something already stands there is not tested.
Result<fs::path> resolve_new_path(Roots roots, std::string_view text) {
  auto normal = normalize_absolute_path(text);
  if (!normal) return normal;
  if (*normal == "/") return fail(CommandError::invalid_input("path has no file name: " + std::string(text)));
  std::string name = normal->filename().native();
  if (!is_valid_utf8(name)) {
    return fail(CommandError::invalid_input("path has no file name: " + std::string(text)));
  }
  if (auto checked = file_name_check(name); !checked) return fail(checked.error());
  auto parent = real_path_at(normal->parent_path());
  if (!parent) return parent;
  if (!containing_root(roots, *parent)) return fail(CommandError::outside_workspace(std::string(text)));
  return *parent / name;
}

// For acting on a link itself rather than its target. A link is judged by where its parent lies,
// so one that points outside the workspace is still accepted; anything else takes the ordinary
// route.
Result<fs::path> resolve_in_workspace_nofollow(Roots roots, std::string_view text) {
  auto normal = normalize_absolute_path(text);
  if (!normal) return normal;
  // "/" has no last name to split off.
  if (*normal == "/") return resolve_in_workspace(roots, text);
  auto parent = real_path_at(normal->parent_path());
  if (!parent) return parent;
  fs::path entry = *parent / normal->filename();
  struct stat own {};
  // lstat does not follow the last name, so a link whose target is gone is still found.
  if (::lstat(entry.c_str(), &own) != 0) return fail(io_error_at_errno(errno, entry));
  if (!S_ISLNK(own.st_mode)) return resolve_in_workspace(roots, text);
  if (!containing_root(roots, *parent)) return fail(CommandError::outside_workspace(std::string(text)));
  return entry;
}

// Both sides are resolved, so `dir` may itself be reached through a link. Each failure, from a
// malformed path to a missing file, gives none without a reason.
std::optional<fs::path> regular_file_inside(const fs::path& dir, std::string_view text) {
  auto normal = normalize_absolute_path(text);
  if (!normal) return std::nullopt;
  auto real_dir = real_path(dir);
  auto real = real_path(*normal);
  if (!real_dir || !real || !path_is_inside(*real, *real_dir)) return std::nullopt;
  struct stat info {};
  // Directories, devices and sockets are turned away here.
  if (::stat(real->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return *real;
}

}  // namespace zuvo::workspace
