// The extension marketplace: registry search, details, summaries and icons, the other editor's
// list, installs, updates, the installed list, uninstalls and files of installed extensions.
#include "commands/areas.hpp"
#include "extensions/installed.hpp"
#include "extensions/installer.hpp"
#include "extensions/search.hpp"
#include "extensions/summaries.hpp"
#include "extensions/updates.hpp"
#include "extensions/vscode_import.hpp"
#include "state/app_state.hpp"

namespace zuvo::commands {

namespace {

// Passes marketplace calls on to the ExtensionService held in the application state. A wrapper
// decodes its arguments by their wire names, calls one or two functions of the extensions module
// and packs the outcome into a Reply. The wrappers keep no state of their own; those that need the
// service reach it through this accessor. extension_commands hands out the table that ties the
// command names to them.
extensions::ExtensionService& service(CommandContext& ctx) { return *ctx.state().extensions; }

Reply ext_search(CommandContext& ctx) {
  auto query = ctx.arg<std::string>("query");
  // Absent offset and size stay absent; no default is filled in here.
  auto offset = ctx.optional_arg<std::uint64_t>("offset");
  auto size = ctx.optional_arg<std::uint64_t>("size");
  return reply(extensions::search_registry(service(ctx), query, offset, size));
}

Reply ext_details(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  return reply(extensions::extension_details(service(ctx), id));
}

Reply ext_info(CommandContext& ctx) {
  auto ids = ctx.arg<std::vector<std::string>>("ids");
  // The whole list is checked before the fetch, so a refused list never reaches the registry.
  TRY(extensions::check_info_ids(ids));
  auto items = TRY(extensions::fetch_extensions_parallel(service(ctx), ids));
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  // An item without a value is sent as null instead of being dropped, so positions are kept: two
  // items of which the second is empty give [{...}, null].
  for (const auto& item : items) out.push_back(item ? extensions::registry_item_json(*item) : nullptr);
  return Reply::success(std::move(out));
}

Reply ext_icon(CommandContext& ctx) {
  auto url = ctx.arg<std::string>("url");
  return reply(extensions::registry_icon(service(ctx), url));
}

Reply ext_vscode_installed(CommandContext&) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& [id, version] : extensions::vscode_installed_list(extensions::vscode_home_from_env())) {
    // As `out` is a json array, the braced pair goes in as one two-element array, [id, version];
    // pushed onto a json object it would become a key and its value.
    out.push_back({id, version});
  }
  return Reply::success(std::move(out));
}

Reply ext_install(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto version = ctx.optional_arg<std::string>("version");
  return reply(extensions::install_extension(service(ctx), id, version));
}

Reply ext_updates(CommandContext& ctx) { return Reply::success(extensions::extension_updates(service(ctx))); }

Reply ext_installed(CommandContext& ctx) {
  // Starting from array() makes an empty list answer [], where a default-constructed json would
  // answer null.
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& extension : extensions::installed_extensions(service(ctx))) {
    out.push_back(extensions::installed_extension_json(extension));
  }
  return Reply::success(std::move(out));
}

Reply ext_uninstall(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  return reply(extensions::uninstall_extension(service(ctx), id));
}

Reply ext_read_text(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto path = ctx.arg<std::string>("path");
  return reply(extensions::read_extension_text(service(ctx), id, path));
}

Reply ext_read_data_url(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto path = ctx.arg<std::string>("path");
  return reply(extensions::read_extension_data_url(service(ctx), id, path));
}

}  // namespace

std::span<const Binding> extension_commands() {
  // The array has to be static: the returned span only points into it and would dangle if this
  // were an ordinary local.
  static const Binding bindings[] = {
      {"ext_details", ext_details},     {"ext_icon", ext_icon},
      {"ext_info", ext_info},           {"ext_install", ext_install},
      {"ext_installed", ext_installed}, {"ext_read_data_url", ext_read_data_url},
      {"ext_read_text", ext_read_text}, {"ext_search", ext_search},
      {"ext_uninstall", ext_uninstall}, {"ext_updates", ext_updates},
      {"ext_vscode_installed", ext_vscode_installed},
  };
  return bindings;
}

}  // namespace zuvo::commands
