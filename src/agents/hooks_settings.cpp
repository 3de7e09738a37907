/*
 * Builds the JSON that sends each event of kHookEvents to a loopback HTTP handler, and keeps it on
 * disk in one file per port. The ensure step derives folder, name and content, compares the
 * content with what the disk holds, and replaces the file only on a difference. The content
 * depends on the port and constants alone, so equal ports give equal bytes and that comparison
 * stays meaningful.
 */
#include "agents/hooks_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "agents/conversation_id.hpp"
#include "platform/unique_fd.hpp"
#include "platform/write_all.hpp"

namespace zuvo::agents {

namespace {

// A file that cannot be opened or fails while being read gives none; an empty file gives an empty
// string.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Writes a fresh, uniquely named file beside `target` and renames it over the target.
bool replace_file(const std::filesystem::path& target, std::string_view bytes) {
  // The temporary stays in the target's folder because a rename replaces atomically only within
  // one file system.
  auto temporary = target;
  temporary += "." + new_uuid() + ".tmp";
  {
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return false;
    // The bytes are synced before the rename, so the final name is not given to content that may
    // still be unwritten.
    if (!platform::write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
      ::unlink(temporary.c_str());
      return false;
    }
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string hooks_settings_file_name(std::uint16_t port) { return "claude-hooks-" + std::to_string(port) + ".json"; }

std::filesystem::path hooks_settings_dir(const std::filesystem::path& data_dir) { return data_dir / "hooks"; }

std::string hooks_settings_content(std::uint16_t port) {
  // nlohmann::json keeps object keys in ascending byte order, as the file wants them.
  nlohmann::json hooks = nlohmann::json::object();
  for (auto event : kHookEvents) {
    nlohmann::json handler = nlohmann::json::object();
    handler["allowedEnvVars"] = nlohmann::json::array({std::string(kHookTokenVariable)});
    handler["headers"] = nlohmann::json::object({{"Authorization", "Bearer $" + std::string(kHookTokenVariable)}});
    handler["timeout"] = 2;
    handler["type"] = "http";
    // For the event "Stop" the path ends in "/hook/Stop", so the address itself tells the events
    // apart.
    handler["url"] = "http://127.0.0.1:" + std::to_string(port) + "/hook/" + std::string(event);
    nlohmann::json matcher = nlohmann::json::object();
    matcher["hooks"] = nlohmann::json::array({handler});
    hooks[std::string(event)] = nlohmann::json::array({matcher});
  }
  nlohmann::json root = nlohmann::json::object();
  root["hooks"] = std::move(hooks);
  return root.dump(2);
}

std::optional<std::filesystem::path> hooks_settings_ensure(const std::filesystem::path& data_dir, std::uint16_t port) {
  auto dir = hooks_settings_dir(data_dir);
  auto path = dir / hooks_settings_file_name(port);
  auto content = hooks_settings_content(port);
  // None never equals a string, so a missing or unreadable file goes on to be written.
  if (read_file(path) == content) return path;
  std::error_code error;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(dir, error);
  if (error) return std::nullopt;
  if (!replace_file(path, content)) return std::nullopt;
  return path;
}

}  // namespace zuvo::agents
