/*
 * Joins the binding spans of the areas into one table, built on the first call and kept for the
 * rest of the program. Entries are copied in the order of the list below, without comparing their
 * names.
 */
#include <vector>

#include "commands/areas.hpp"
#include "commands/dispatcher.hpp"

namespace zuvo::commands {

std::span<const Binding> all_bindings() {
  // A function-local static is initialised once even when several threads make the first call. The
  // vector is const and does not change afterwards, so spans handed out earlier stay valid.
  static const std::vector<Binding> all = [] {
    std::vector<Binding> out;
    // One line per area of commands; an area joins when its subsystem is built.
    for (auto area : {
             app_core_commands(),
             settings_commands(),
             audit_commands(),
             stats_commands(),
             window_commands(),
             background_commands(),
             workspace_commands(),
             fs_commands(),
             listing_commands(),
             media_commands(),
             terminal_commands(),
             agent_commands(),
             agent_detect_commands(),
             git_commands(),
             github_commands(),
             search_commands(),
             bookmark_commands(),
             memory_commands(),
             roster_commands(),
             chat_commands(),
             worktree_commands(),
             composer_commands(),
             tool_commands(),
             browser_commands(),
             agent_browser_commands(),
             vantor_commands(),
             dictation_commands(),
             voice_commands(),
             plugin_commands(),
             extension_commands(),
             update_commands(),
             lsp_commands(),
             exthost_commands(),
         }) {
      // An area with an empty span adds nothing here.
      out.insert(out.end(), area.begin(), area.end());
    }
    return out;
  }();
  return all;
}

}  // namespace zuvo::commands
