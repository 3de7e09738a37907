/*
 * Builds the capped file and folder lists by running one walker per root, in turn, on the calling
 * thread. Both listings pass the entries they accept to append_capped, which shares one list and
 * one cap among all the roots. The to_json overloads then turn a finished list into an object with
 * its paths and the truncation flag.
 */
#include "indexing/listing.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/utf8.hpp"
#include "indexing/workspace_walker.hpp"

namespace zuvo::indexing {

namespace {

// Appends the entry's path while the list has room; one entry past the cap marks the list truncated
// and stops the walk.
WalkControl append_capped(std::vector<std::string>& paths, bool& truncated, std::uint64_t limit,
                          const WalkItem& entry) {
  // Tested before the append, so with a limit of 3 exactly three files leave `truncated` false,
  // and only a fourth sets it.
  if (paths.size() >= limit) {
    truncated = true;
    return WalkControl::Stop;
  }
  // File names on Linux are raw bytes, while the JSON library refuses to serialize invalid UTF-8.
  paths.push_back(repair_utf8(entry.path));
  return WalkControl::Continue;
}

}  // namespace

std::uint64_t effective_file_limit(std::optional<std::uint64_t> limit) {
  if (!limit) return kDefaultFileLimit;
  return std::clamp<std::uint64_t>(*limit, 1, kMaxFileLimit);
}

Result<FileList> list_files(const std::vector<std::filesystem::path>& roots, std::uint64_t limit) {
  auto walkers = workspace_walker(roots, {}, {});
  if (!walkers) return fail(walkers.error());
  FileList list;
  for (auto& walker : *walkers) {
    bool finished = walker.walk([&](const WalkItem& entry) {
      // An unreadable folder is passed over here, so it does not fail the listing.
      if (entry.error || entry.type != EntryType::File) return WalkControl::Continue;
      return append_capped(list.files, list.truncated, limit, entry);
    });
    // A false result means the cap was hit, so the remaining roots are not walked.
    if (!finished) break;
  }
  return list;
}

bool list_walk_filter(const WalkItem& entry) {
  if (entry.depth == 0 || entry.name.empty()) return true;
  if (entry.name.starts_with('.')) return false;
  static constexpr std::array<std::string_view, 5> kPruned = {"venv", "target", "__pycache__", "node_modules",
                                                              "bower_components"};
  return std::find(kPruned.begin(), kPruned.end(), entry.name) == kPruned.end();
}

Result<FolderList> list_folders(const std::vector<std::filesystem::path>& roots) {
  FolderList list;
  for (const auto& root : roots) {
    auto walker = root_walker(root, {}, {});
    if (!walker) return fail(walker.error());
    walker->set_max_depth(kFolderDepth);
    // Replaces the filter that root_walker installed; ".git" is still dropped, by the leading-dot
    // rule.
    walker->set_filter(list_walk_filter);
    bool finished = walker->walk([&](const WalkItem& entry) {
      if (entry.error || entry.depth == 0 || entry.type != EntryType::Folder) return WalkControl::Continue;
      return append_capped(list.folders, list.truncated, kFolderLimit, entry);
    });
    if (!finished) break;
  }
  return list;
}

void to_json(nlohmann::ordered_json& out, const FileList& list) {
  out = nlohmann::ordered_json::object();
  out["files"] = list.files;
  out["truncated"] = list.truncated;
}

void to_json(nlohmann::ordered_json& out, const FolderList& list) {
  out = nlohmann::ordered_json::object();
  out["folders"] = list.folders;
  out["truncated"] = list.truncated;
}

}  // namespace zuvo::indexing
