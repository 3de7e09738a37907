/*
 * Installs an extension and then what it depends on, under the service's install lock.
 * install_extension walks a stack of pending ids and hands each to install_one, which downloads,
 * checks and unpacks into a staging folder before swap_into_place renames that to its final name,
 * so a package that fails its checks never touches the installed folder. The manifest that comes
 * back supplies the next ids. Only a failure of the requested extension fails the call; a failed
 * dependency is passed over and the walk goes on.
 */
#include "extensions/installer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "archive/unpack_zip.hpp"
#include "common/text.hpp"
#include "common/try.hpp"
#include "common/unicode_text.hpp"
#include "extensions/download.hpp"
#include "extensions/extension_id.hpp"
#include "extensions/installed.hpp"
#include "extensions/registry_json.hpp"
#include "extensions/registry_record.hpp"
#include "filesystem/no_replace.hpp"
#include "filesystem/remove_path.hpp"
#include "platform/random.hpp"
#include "platform/unique_fd.hpp"

namespace zuvo::extensions {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kDigestFileLimit = 4096;

std::error_code installer_errno_code(int value) { return {value, std::generic_category()}; }

// A missing member counts as empty, so a manifest with neither gives ".", which matches no id that
// split_extension_id accepts.
std::string own_id(const nlohmann::json& manifest) {
  return json_text(manifest, "publisher").value_or("") + "." + json_text(manifest, "name").value_or("");
}

// One pending install of the walk.
struct PendingInstall {
  std::string id;
  // Only the requested extension can carry a version; dependencies are pushed without one.
  std::optional<std::string> version;
  bool requested = false;
  std::size_t depth = 0;
  std::string needed_by;        // the requested extension, for a direct dependency's report
  bool report_failure = false;  // a direct dependency of the requested extension
};

// On failure the download and the staging folder are left for install_one to delete. The order
// matters: the digest is compared before the archive is unpacked, and the marker is written last,
// once the manifest has proved to be for the id asked for.
Result<nlohmann::json> unpack_vsix(const ExtensionService& service, const std::string& download_url,
                                   const fs::path& download_file, const std::optional<std::string>& expected,
                                   const std::string& id, const fs::path& staging, const nlohmann::json& record) {
  auto digest = TRY(download_to_file(download_url, download_file));
  if (expected && *expected != digest) {
    return fail(CommandError::conflict(id + ": the download does not match the registry's SHA-256 (got " + digest +
                                       ", expected " + *expected + "); nothing was installed."));
  }
  TRY(archive::unpack_zip(download_file, staging, {.root = "extension", .kind = "VSIX package"}));
  fs::path manifest_path = staging / "package.json";
  std::error_code error;
  // symlink_status looks at the entry itself, so a link named package.json is refused; O_NOFOLLOW
  // below keeps the same rule at the moment of opening.
  if (!fs::is_regular_file(fs::symlink_status(manifest_path, error))) {
    return fail(CommandError::invalid_input("the VSIX package has no extension/package.json"));
  }
  platform::UniqueFd fd(::open(manifest_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return fail(CommandError::io(installer_errno_code(errno)));
  auto text = TRY(read_file_limited(fd.get(), kTextFileLimit, manifest_path.string()));
  auto manifest = TRY(parse_json_document(text, "package.json", [&](std::string description) {
    return CommandError::invalid_input(id + ": its package.json is not valid JSON (" + description + ")");
  }));
  std::string named = own_id(manifest);
  // Case is ignored because the folder name is lower-cased anyway, and the id is trimmed because
  // split_extension_id accepts white space around it. A request for " Acme.Lint" matches a package
  // that names itself "acme.lint".
  if (!ascii_iequal(named, trimmed_text(id))) {
    return fail(CommandError::conflict("the package for " + id + " names itself " + named + "; nothing was installed."));
  }
  // contains() has to come first, since operator[] on a const json object requires the key to
  // exist. Without the member the marker holds null.
  nlohmann::json platform = record.is_object() && record.contains("targetPlatform") ? record["targetPlatform"] : nullptr;
  std::ofstream marker(staging / kInstallMarker, std::ios::binary | std::ios::trunc);
  marker << install_marker_text(named, now_ms(), digest, service.base_url, platform);
  // Closing flushes the stream, so a late write error shows in the state tested next.
  marker.close();
  if (!marker) return fail(CommandError::io(installer_errno_code(EIO), "the install marker could not be written"));
  return manifest;
}

// Moves the staging folder into place, the old install set aside and restored on failure.
Status swap_into_place(const fs::path& staging, const fs::path& folder, const fs::path& set_aside,
                       const InstallHooks& hooks) {
  std::error_code error;
  bool had_old = fs::exists(folder, error);
  // The old folder has to move first, because the default rename hook does not replace an existing
  // target. If this rename fails, the old install is still in place and only staging is cleared.
  if (had_old) {
    if (auto moved = hooks.rename(folder, set_aside); !moved) {
      (void)filesystem::remove_path(staging);
      return fail(CommandError::io(installer_errno_code(moved.error())));
    }
  }
  if (auto moved = hooks.rename(staging, folder); !moved) {
    // Puts the old install back with the plain rename, not the hook. The error returned is still
    // that of the failed swap.
    if (had_old) (void)filesystem::rename_no_replace(set_aside, folder);
    (void)filesystem::remove_path(staging);
    return fail(io_error_at_errno(moved.error(), folder));
  }
  // The new install already stands, so a failed deletion is ignored; the leftover's dotted name
  // keeps it out of the list.
  if (had_old) (void)filesystem::remove_path(set_aside);
  return {};
}

// One extension: fetched, checked, unpacked and swapped in. Answers its manifest, or nothing for
// a dependency that is already installed.
Result<std::optional<nlohmann::json>> install_one(ExtensionService& service, const PendingInstall& pending,
                                                  const InstallHooks& hooks) {
  auto folder = TRY(extension_dir(service, pending.id));
  std::error_code error;
  // A dependency counts as installed once its folder has a package.json, whatever its version. The
  // requested extension skips this test and is installed again.
  if (!pending.requested && fs::is_regular_file(folder / "package.json", error)) return std::nullopt;
  auto record = TRY(fetch_extension_meta(service, pending.id, pending.version));
  auto download_url = json_text_at(record, "/files/download");
  if (!download_url) return fail(CommandError::not_found(pending.id + ": the registry has no download for it"));
  std::optional<std::string> expected;
  // A record without a digest link leaves `expected` unset and the comparison is skipped; a link
  // whose text cannot be parsed fails the install.
  if (auto digest_url = json_text_at(record, "/files/sha256")) {
    auto text = TRY(registry_get_text(*digest_url, kDigestFileLimit));
    expected = parse_sha256_text(text);
    if (!expected) return fail(CommandError::network(pending.id + ": the registry's SHA-256 is not readable"));
  }
  fs::create_directories(service.extensions_dir, error);
  if (error) return fail(CommandError::io(error));
  // One token names all three working paths. They sit beside the final folder, so the swap is a
  // matter of renames, not copies.
  std::string token = platform::random_uuid_hex();
  fs::path download_file = service.extensions_dir / (".download-" + token + ".vsix");
  fs::path staging = service.extensions_dir / (".staging-" + token);
  fs::path set_aside = service.extensions_dir / (".old-" + token);
  // Kept as a result, without TRY, so that the download is deleted on both outcomes and staging on
  // failure.
  auto manifest = unpack_vsix(service, *download_url, download_file, expected, pending.id, staging, record);
  fs::remove(download_file, error);
  if (!manifest) {
    (void)filesystem::remove_path(staging);
    return fail(manifest.error());
  }
  TRY(swap_into_place(staging, folder, set_aside, hooks));
  return std::optional<nlohmann::json>(std::move(*manifest));
}

}  // namespace

InstallHooks default_install_hooks() {
  return {
      .rename = [](const fs::path& from, const fs::path& to) { return filesystem::rename_no_replace(from, to); },
      .report = [](const std::string& line) { std::cerr << line << '\n'; },
  };
}

Result<std::vector<std::string>> install_extension(ExtensionService& service, const std::string& id,
                                                   const std::optional<std::string>& version,
                                                   const InstallHooks& hooks) {
  std::lock_guard lock(service.install_lock);
  std::vector<std::string> installed;
  std::set<std::string> visited;
  // Depth first without recursion: a stack of pending installs, each extension's dependencies
  // pushed in reverse so they run in their listed order.
  std::vector<PendingInstall> stack{
      {.id = id, .version = version, .requested = true, .depth = 0, .needed_by = "", .report_failure = false}};
  std::size_t attempts = 0;
  while (!stack.empty()) {
    PendingInstall pending = std::move(stack.back());
    stack.pop_back();
    // Marked before the attempt, so cycles end: if a needs b and b needs a, the second a is
    // dropped here. A failed id is not tried again in this call either.
    if (!visited.insert(ascii_lower(pending.id)).second) continue;
    // The depth test comes first, so an entry that lies too deep uses up no attempt, while a
    // dependency found already installed does. Once the attempts run out, the remaining entries
    // fail here without a download and the stack drains.
    Result<std::optional<nlohmann::json>> outcome =
        pending.depth > kDependencyDepthMax || ++attempts > kInstallsPerCallMax
            ? fail(CommandError::invalid_input("too many dependencies to install at once"))
            : install_one(service, pending, hooks);
    if (!outcome) {
      // The requested extension is the first one popped, so nothing has been installed yet when
      // this returns.
      if (pending.requested) return fail(outcome.error());
      // Failures further down than the direct dependencies go unreported.
      if (pending.report_failure) {
        hooks.report("[extensions] " + pending.id + " (needed by " + pending.needed_by + "): " + outcome.error().message());
      }
      continue;
    }
    // Already installed, so its own dependencies are not walked and its id is not in the answer.
    if (!*outcome) continue;
    installed.push_back(own_id(**outcome));
    auto dependencies = extension_dependencies(**outcome);
    for (auto it = dependencies.rbegin(); it != dependencies.rend(); ++it) {
      stack.push_back({.id = *it,
                       .version = std::nullopt,
                       .requested = false,
                       .depth = pending.depth + 1,
                       .needed_by = pending.id,
                       .report_failure = pending.requested});
    }
  }
  return installed;
}

// Takes the first word and ignores the rest, so a digest followed by a file name is accepted.
// Upper case is folded because unpack_vsix compares the word exactly with the lower-case digest of
// download_to_file.
std::optional<std::string> parse_sha256_text(std::string_view text) {
  auto code = to_u32(text);
  std::size_t start = 0;
  while (start < code.size() && is_white_space(code[start])) ++start;
  std::size_t end = start;
  while (end < code.size() && !is_white_space(code[end])) ++end;
  if (start == end) return std::nullopt;
  std::string word = ascii_lower(to_utf8(code.substr(start, end - start)));
  if (word.size() != 64) return std::nullopt;
  for (char c : word) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return word;
}

// Pack members are installed like dependencies, after them. An id in both lists appears twice
// here, and the visited set in install_extension drops the second.
std::vector<std::string> extension_dependencies(const nlohmann::json& manifest) {
  auto list = json_string_list(manifest, "extensionDependencies");
  auto pack = json_string_list(manifest, "extensionPack");
  list.insert(list.end(), pack.begin(), pack.end());
  return list;
}

// read_installed_extension reads "id" and "installedMs" back under these names, so the two places
// must change together.
std::string install_marker_text(const std::string& id, std::int64_t installed_ms, const std::string& sha256,
                                const std::string& source, const nlohmann::json& target_platform) {
  nlohmann::json marker = {{"id", id},
                           {"installedMs", installed_ms},
                           {"sha256", sha256},
                           {"source", source},
                           {"targetPlatform", target_platform}};
  return marker.dump(2);
}

}  // namespace zuvo::extensions
