// The plugin and skill commands: listing, install and removal, pane pages and images.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "filesystem/reveal.hpp"
#include "plugins/install.hpp"
#include "plugins/pane_page.hpp"
#include "plugins/skill_install.hpp"
#include "workspace/trust.hpp"

namespace zuvo::commands {

namespace {

// The reference points into the application state, so no copy of the folders is made here;
// plugin_folders has to be set before any command below runs.
const plugins::PluginFolders& folders(CommandContext& ctx) { return *ctx.state().plugin_folders; }

// A change to the installed plugins or skills: its audit row, then the event, then the answer.
void announce_change(CommandContext& ctx, std::string_view action, std::string_view target,
                     std::optional<std::string_view> detail = std::nullopt) {
  // Callers get here only once the install or removal itself has succeeded, because TRY returns
  // the error first. A failed change therefore leaves no audit row and raises no event.
  audit_log_write(*ctx.state().db, action, target, detail);
  ctx.app().emit("plugins-changed", nullptr);
}

Reply plugins_list(CommandContext& ctx) {
  return Reply::success(nlohmann::ordered_json(plugins::load_plugins(folders(ctx).plugins_dir)));
}

Reply plugin_install(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto record = TRY(plugins::install_plugin_folder(path, folders(ctx).plugins_dir));
  // The audit row names the id found in the installed record, not the path the caller gave. The
  // manifest is dereferenced, so a successful install must return a record that carries one.
  announce_change(ctx, "plugin.install", record.id, record.manifest->version);
  return Reply::success(nlohmann::ordered_json(record));
}

Reply plugin_uninstall(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  TRY(plugins::uninstall_plugin(id, folders(ctx).plugins_dir));
  announce_change(ctx, "plugin.uninstall", id);
  return Reply::success();
}

Reply plugin_pane_html(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto pane = ctx.arg<std::string>("pane");
  return reply(plugins::build_pane_page(folders(ctx).plugins_dir, id, pane));
}

Reply plugin_image(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto path = ctx.arg<std::string>("path");
  return reply(plugins::load_plugin_image(folders(ctx).plugins_dir, id, path));
}

Reply skills_list(CommandContext& ctx) {
  auto& state = ctx.state();
  // Stays empty unless the workspace is trusted and has at least one root, so an untrusted
  // workspace passes no folder of its own to list_skills. With roots /a and /b, only /a is passed
  // on.
  std::optional<std::filesystem::path> root;
  if (workspace::workspace_trust(state.workspace, *state.db) == workspace::WorkspaceTrust::Trusted) {
    if (auto roots = state.workspace.roots(); roots && !roots->empty()) root = roots->front();
  }
  return Reply::success(nlohmann::ordered_json(plugins::list_skills(folders(ctx), root)));
}

Reply skills_reveal(CommandContext& ctx) {
  const auto& skills = folders(ctx).skills_dir;
  std::error_code error;
  // Creating the folder first lets the reveal work before any skill has been installed; a folder
  // that already exists is not an error. The error_code overload reports a failure as a value,
  // which becomes the answer instead of an exception.
  std::filesystem::create_directories(skills, error);
  if (error) return Reply::error(CommandError::io(error));
  return reply(filesystem::reveal_in_file_manager(skills));
}

Reply skill_install(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto record = TRY(plugins::install_skill_folder(path, folders(ctx).skills_dir));
  announce_change(ctx, "skill.install", record.name);
  return Reply::success(nlohmann::ordered_json(record));
}

Reply skill_remove(CommandContext& ctx) {
  auto dir = ctx.arg<std::string>("dir");
  TRY(plugins::remove_skill_folder(dir, folders(ctx).skills_dir));
  // The target here is the folder argument, while the install row carries the record's name, so
  // the two rows for one skill can differ in their target.
  announce_change(ctx, "skill.remove", dir);
  return Reply::success();
}

}  // namespace

std::span<const Binding> plugin_commands() {
  // The array is static because the returned span only points at it and must stay valid after the
  // call.
  static const Binding bindings[] = {
      {"plugin_image", plugin_image},         {"plugin_install", plugin_install}, {"plugin_pane_html", plugin_pane_html},
      {"plugin_uninstall", plugin_uninstall}, {"plugins_list", plugins_list},     {"skill_install", skill_install},
      {"skill_remove", skill_remove},         {"skills_list", skills_list},       {"skills_reveal", skills_reveal},
  };
  return bindings;
}

}  // namespace zuvo::commands
