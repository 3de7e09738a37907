/*
 * Decides whether a conversation holds messages by looking for its file, named by the conversation
 * id, in Claude Code's project folders and searching the text for message markers. The
 * configuration folder leads to the list of project folders, and the slug of the working folder
 * puts its own first. The history reader uses the same folder list.
 */
#include "agents/claude_conversation.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "agents/conversation_id.hpp"
#include "agents/program_search.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"

namespace zuvo::agents {

namespace {

constexpr std::uint64_t kReadLimit = 8 * 1024 * 1024;

// True when a line within the first 8 MiB records a user or assistant message. The markers hold
// no line feed, so a search of the whole read part finds exactly the lines that hold one.
bool file_has_message(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error) return false;
  std::string head(std::min<std::uint64_t>(size, kReadLimit), '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than expected sets the end and fail bits, not the bad bit, so it is still
  // searched; the resize below drops the part that was not filled.
  if (in.bad()) return false;
  head.resize(static_cast<std::size_t>(in.gcount()));
  // The markers are compared byte for byte: a line with a space after the colon would not count.
  return head.find(R"("type":"user")") != std::string::npos || head.find(R"("type":"assistant")") != std::string::npos;
}

}  // namespace

std::optional<std::filesystem::path> claude_config_dir() {
  if (const char* dir = std::getenv("CLAUDE_CONFIG_DIR"); dir && *dir) return std::filesystem::path(dir);
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".claude";
}

std::string claude_project_slug(const std::filesystem::path& folder) {
  std::string text = folder.string();
  std::string slug;
  // Goes by characters, not bytes, so a multi-byte letter gives one dash: "/srv/café/v1.2" becomes
  // "-srv-caf--v1-2".
  for (std::size_t pos = 0; pos < text.size();) {
    auto decoded = decode_utf8_at(text, pos);
    pos += decoded.length;
    char32_t c = decoded.valid ? decoded.code : 0xFFFD;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    slug.push_back(keep ? static_cast<char>(c) : '-');
  }
  return slug;
}

std::vector<std::filesystem::path> claude_project_folders(const std::filesystem::path& config,
                                                          const std::filesystem::path& cwd) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  std::filesystem::directory_iterator listing(config / "projects", error);
  if (error) return folders;
  // A listing that fails part-way ends the loop and keeps the folders found so far.
  for (auto it = listing; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code kind_error;
    // The link test is needed because `is_directory` follows links and would accept a link to a
    // folder.
    if (it->is_symlink(kind_error) || !it->is_directory(kind_error)) continue;
    folders.push_back(it->path());
  }
  auto own = claude_project_slug(cwd);
  std::stable_partition(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
    return ascii_iequal(folder.filename().string(), own);
  });
  return folders;
}

ConversationState claude_conversation_state(std::string_view agent_id, const std::filesystem::path& cwd,
                                            std::string_view conversation_id) {
  if (agent_id != "claude") return ConversationState::NotApplicable;
  auto config = claude_config_dir();
  if (!config) return ConversationState::NotApplicable;
  // The id becomes part of a path below, so text that is not a conversation id is answered before
  // any file name is built.
  if (!is_conversation_id(conversation_id)) return ConversationState::NoMessages;

  auto folders = claude_project_folders(*config, cwd);
  auto file_name = std::string(conversation_id) + ".jsonl";
  for (const auto& folder : folders) {
    // A file without messages does not settle the answer; a later folder may hold the same id with
    // messages.
    if (file_has_message(folder / file_name)) return ConversationState::HasMessages;
  }
  return ConversationState::NoMessages;
}

}  // namespace zuvo::agents
