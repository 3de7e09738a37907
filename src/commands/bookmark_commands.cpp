// The bookmark commands and export_save.
#include <cstdlib>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "search/bookmarks.hpp"
#include "search/export_file.hpp"
#include "window/save_dialog_wait.hpp"

namespace zuvo::commands {

namespace {

// The bookmark arrives as raw JSON and read_bookmark_input checks it, so a malformed one is
// answered as an argument error before the database is touched.
Reply bookmark_add(CommandContext& ctx) {
  auto input = search::read_bookmark_input(ctx.arg<nlohmann::json>("bookmark"));
  if (!input) ctx.fail_arg("bookmark", input.error());
  return reply(search::bookmark_add(*ctx.state().db, *input));
}

Reply bookmark_list(CommandContext& ctx) {
  auto query = ctx.optional_arg<std::string>("query");
  auto limit = ctx.optional_arg<std::uint32_t>("limit");
  return reply(search::bookmark_list(*ctx.state().db, query, limit));
}

Reply bookmark_rename(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto label = ctx.arg<std::string>("label");
  return reply(search::bookmark_rename(*ctx.state().db, id, label));
}

Reply bookmark_delete(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  return reply(search::bookmark_delete(*ctx.state().db, id));
}

// Waits for the user's choice in the save dialog. No choice comes back as a successful Result
// holding no path, which keeps it apart from a failure.
Result<std::optional<std::filesystem::path>> ask_save_path(App& app, const std::shared_ptr<window::WindowState>& state,
                                                           const search::ExportDialogRequest& request) {
  SaveDialogOptions options;
  // With the start folder /home/work and the name notes.md the dialog proposes
  // /home/work/notes.md; without a folder it proposes the bare name.
  auto proposed = request.start_folder ? *request.start_folder / request.name.file_name
                                       : std::filesystem::path(request.name.file_name);
  options.default_path = proposed.string();
  // The filter's second part is a single entry, wrapped in a list because a dialog filter takes
  // several.
  if (request.name.filter) options.filters.push_back({request.name.filter->first, {request.name.filter->second}});
  auto chosen = window::save_dialog_wait(app, state, options);
  if (!chosen) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(*chosen);
}

Reply export_save(CommandContext& ctx) {
  auto default_name = ctx.arg<std::string>("defaultName");
  auto content = ctx.arg<std::string>("content");
  auto state = ctx.state_ptr();
  std::optional<std::filesystem::path> start;
  // Roots that cannot be read and an empty list of roots both leave `start` unset, and the export
  // goes on without a start folder.
  if (auto roots = state->workspace.roots(); roots && !roots->empty()) start = roots->front();
  std::optional<std::string> test_dir;
  if (const char* dir = std::getenv("ZUVO_TEST_EXPORT_DIR")) test_dir = dir;
  auto window = state_slice(state, &AppState::window);
  App& app = ctx.app();
  // The lambda holds `app` and `window` by reference, so it may only be called while this function
  // runs; a context kept longer would dangle.
  search::ExportContext context{*state->db, start, test_dir, [&](const search::ExportDialogRequest& request) {
                                  return ask_save_path(app, window, request);
                                }};
  auto saved = TRY(search::export_save(context, default_name, content));
  // Null tells the front end that nothing was saved and yet nothing failed; a real failure has
  // already left through TRY.
  return Reply::success(saved ? nlohmann::ordered_json(*saved) : nlohmann::ordered_json(nullptr));
}

}  // namespace

std::span<const Binding> bookmark_commands() {
  // Static because the returned span only points at the array.
  static const Binding bindings[] = {
      {"bookmark_add", bookmark_add},       {"bookmark_delete", bookmark_delete}, {"bookmark_list", bookmark_list},
      {"bookmark_rename", bookmark_rename}, {"export_save", export_save},
  };
  return bindings;
}

}  // namespace zuvo::commands
