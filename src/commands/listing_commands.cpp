// fs_list_files and fs_list_folders: the workspace's files and folders for the front end's pickers.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "indexing/listing.hpp"

namespace zuvo::commands {

namespace {

Reply fs_list_files(CommandContext& ctx) {
  auto limit = indexing::effective_file_limit(ctx.optional_arg<std::uint64_t>("limit"));
  auto roots = TRY(ctx.state().workspace.require_roots());
  return reply(indexing::list_files(roots, limit));
}

Reply fs_list_folders(CommandContext& ctx) {
  auto roots = TRY(ctx.state().workspace.require_roots());
  return reply(indexing::list_folders(roots));
}

}  // namespace

std::span<const Binding> listing_commands() {
  static const Binding bindings[] = {
      {"fs_list_files", fs_list_files},
      {"fs_list_folders", fs_list_folders},
  };
  return bindings;
}

}  // namespace zuvo::commands
