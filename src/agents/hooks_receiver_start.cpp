#include <system_error>

#include "agents/hooks_receiver.hpp"
#include "agents/hooks_settings.hpp"
#include "workspace/paths.hpp"

namespace zuvo::agents {

namespace {

constexpr auto kStaleAfter = std::chrono::hours(48);

// Settings files of earlier runs (each run has its own port, so its own file) that are more than
// 48 hours old; a time in the future keeps the file, and every failure is ignored.
void remove_stale_settings_files(const std::filesystem::path& data_dir, std::uint16_t port) {
  const auto own = hooks_settings_file_name(port);
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  std::filesystem::directory_iterator entries(hooks_settings_dir(data_dir), ec);
  if (ec) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (ec) return;
    auto name = workspace::path_text(entries->path().filename());
    if (!name.starts_with("claude-hooks-") || !name.ends_with(".json") || name == own) continue;
    std::error_code time_error;
    auto modified = entries->last_write_time(time_error);
    if (time_error || modified > now || now - modified <= kStaleAfter) continue;
    std::error_code ignored;
    std::filesystem::remove(entries->path(), ignored);
  }
}

}  // namespace

std::expected<std::shared_ptr<HooksReceiver>, std::string> hooks_receiver_start(
    const std::filesystem::path& data_dir, std::shared_ptr<terminals::HookSink> sink) {
  auto receiver = HooksReceiver::start(std::move(sink));
  if (receiver) remove_stale_settings_files(data_dir, (*receiver)->port());
  return receiver;
}

}  // namespace zuvo::agents
