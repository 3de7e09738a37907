/*
 * Opens workspace entries by descriptor and pairs each with the fstat of what was really opened. A
 * path given as text is resolved to a real path, matched to the root that holds it, and opened
 * relative to a descriptor of that root. Only the text route retries, since only it can resolve
 * the name again.
 */
#include "filesystem/open_beneath.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/open_beneath.hpp"

namespace zuvo::filesystem {

namespace fs = std::filesystem;

namespace {

// Rounds of resolve-then-open before a path that keeps changing under us is refused.
constexpr int kResolveRounds = 3;

int flags_for(OpenFor purpose) {
  switch (purpose) {
    case OpenFor::Reading: return O_RDONLY | O_NONBLOCK | O_NOCTTY;
    case OpenFor::Listing: return O_RDONLY | O_DIRECTORY;
    case OpenFor::Metadata: return O_PATH;
  }
  return O_PATH;
}

// ELOOP is what the open reports when a name on the path has become a link since it was resolved,
// so it alone is worth another round.
bool swapped_for_link(const CommandError& error) {
  return error.kind() == ErrorKind::Io && error.io_code() == std::error_code(ELOOP, std::generic_category());
}

}  // namespace

Result<OpenedEntry> open_beneath(const fs::path& base, const fs::path& path, OpenFor purpose) {
  if (!workspace::path_is_inside(path, base)) return fail(CommandError::outside_workspace(workspace::path_text(path)));
  platform::UniqueFd folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail(io_error_at_errno(errno, base));
  std::string relative = path.lexically_relative(base).native();
  // For base /w, the path /w/a/b gives "a/b", while /w itself gives "." and is passed on as an
  // empty name.
  if (relative == ".") relative.clear();
  auto opened = platform::open_beneath(folder.get(), relative, flags_for(purpose));
  if (!opened) return fail(io_error_at_errno(opened.error(), path));
  OpenedEntry entry{path, std::move(*opened), {}};
  if (::fstat(entry.fd.get(), &entry.info) != 0) return fail(io_error_at_errno(errno, path));
  // Listing needs no such test, because O_DIRECTORY already makes the open fail on anything but a
  // folder.
  if (purpose == OpenFor::Reading && !S_ISREG(entry.info.st_mode)) {
    auto shown = workspace::path_text(path);
    return fail(CommandError::invalid_input((S_ISDIR(entry.info.st_mode) ? "is a folder: " : "not a regular file: ") +
                                            shown));
  }
  return entry;
}

Result<OpenedEntry> open_in_roots(workspace::Roots roots, const fs::path& path, OpenFor purpose) {
  auto root = workspace::containing_root(roots, path);
  if (!root) return fail(CommandError::outside_workspace(workspace::path_text(path)));
  return open_beneath(*root, path, purpose);
}

Result<OpenedEntry> open_in_workspace(workspace::Roots roots, std::string_view text, OpenFor purpose) {
  for (int round = 0; round < kResolveRounds; ++round) {
    auto resolved = workspace::resolve_in_workspace(roots, text);
    if (!resolved) return fail(resolved.error());
    auto opened = open_in_roots(roots, *resolved, purpose);
    if (opened || !swapped_for_link(opened.error())) return opened;
  }
  return fail(CommandError::outside_workspace(std::string(text)));
}

}  // namespace zuvo::filesystem
