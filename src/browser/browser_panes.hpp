// The Browser panes: pages in headless Chromium, one process per profile, owned by one thread
// ("zuvo-browser") that holds every pane table. Each call here runs its work on that thread and
// waits for the answer at most its limit; failures come back as text, as the commands word them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/devtools_pipe.hpp"
#include "browser/download_folder.hpp"
#include "browser/load_state.hpp"
#include "browser/placement.hpp"
#include "runtime/channel.hpp"

namespace zuvo::browser {

using Emit = std::function<void(std::string_view event, const nlohmann::json& payload)>;

struct BrowserConfig {
  std::filesystem::path data_dir;   // profiles in "browser/default" and "browser/agents"
  std::filesystem::path downloads;  // where the panes' downloads go
  std::filesystem::path chromium;   // empty: the system's
  bool no_sandbox = false;
  Emit emit;
  // How long a new browser may take to answer its first call.
  std::chrono::milliseconds start_wait = std::chrono::seconds(60);
};

enum class Profile { Default, Agents };
enum class GoAction { Navigate, Back, Forward, Reload, Stop };

using Outcome = std::expected<void, std::string>;

struct Core;
class PageLogStore;

class BrowserPanes {
 public:
  explicit BrowserPanes(BrowserConfig config);
  ~BrowserPanes();
  BrowserPanes(const BrowserPanes&) = delete;
  BrowserPanes& operator=(const BrowserPanes&) = delete;

  Outcome open(const std::string& pane, Profile profile, std::chrono::milliseconds wait = std::chrono::seconds(60));
  Outcome close(const std::string& pane);
  // Closes every pane (15 s), then keeps `keys` as the app chords (5 s); the failure text is whole.
  Outcome reset(std::vector<std::string> keys);
  Outcome app_keys(std::vector<std::string> keys);
  std::vector<std::string> chords();
  // True when the page had the keyboard and this placement took the pane out of view.
  std::expected<bool, std::string> place(const std::string& pane, const Placement& at);
  Outcome go(const std::string& pane, GoAction action, const std::optional<std::string>& url);
  Outcome focus(const std::optional<std::string>& pane);
  // The page's picture as base64, at the pane's scale: PNG, or for a still a JPEG of the visible
  // page at `quality` (85 for the user's stills, 80 for agents).
  std::expected<std::string, std::string> screenshot(const std::string& pane, bool still = false,
                                                     std::chrono::milliseconds wait = std::chrono::seconds(15),
                                                     int quality = 85);
  // Where the pane stands, whether it is drawn, its zoom, focus and address; for an unknown pane
  // "exists" false with zeros.
  std::expected<nlohmann::json, std::string> inspect(const std::string& pane);
  Outcome insert_text(const std::string& pane, const std::string& text);
  Outcome press_key(const std::string& pane, const std::string& key);
  // Frames of the pane's screencast go to `frames` from now on (binary messages).
  Outcome attach_frames(const std::string& pane, Channel frames);
  // Mouse, wheel, keys, composition, paste and frame-drawn notices, in order. Dropped for a
  // closed pane.
  void input(const std::string& pane, nlohmann::json events);

  // For the agents' browser tools. While the page shows a dialog of its own, a call the page would
  // have to answer fails at once (also one already waiting when the dialog opens), with a text
  // that begins with kDialogOpenText.
  DevToolsAnswer devtools(const std::string& pane, std::string_view method, const nlohmann::json& params,
                          std::chrono::milliseconds wait = std::chrono::seconds(10));
  bool exists(const std::string& pane);
  // The profile the pane is open in; none for an unknown pane or when the owner does not answer.
  std::optional<Profile> profile_of(const std::string& pane);
  std::shared_ptr<PaneLoadState> lookup(const std::string& pane) const;

  // The page log of every pane, for the agents' console reports.
  std::shared_ptr<PageLogStore> page_log() const;

  // The browser process of a profile, when one runs.
  std::optional<pid_t> process_id(Profile profile);

 private:
  std::shared_ptr<Core> core_;
};

inline constexpr std::string_view kNoPageText = "this Browser pane has no page";
// How an agent's DevTools call ends while the page shows an alert, confirm or prompt of its own:
// the page answers nothing until the user closes it, so the call fails at once instead of waiting
// out its limit. The text goes on with the dialog's kind and message.
inline constexpr std::string_view kDialogOpenText = "The page shows a dialog of its own";

}  // namespace zuvo::browser
