// fs_list_files and fs_list_folders: the workspace's files and folders for the front end's pickers.
#include <exception>

#include "commands/areas.hpp"
#include "indexing/listing.hpp"

namespace zuvo::commands {

namespace {

// The walk already runs on the runtime's pool; a failure inside it must still answer the command.
template <typename Work>
auto guarded(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    return fail(CommandError::internal(std::string("background task failed: ") + error.what()));
  }
}

Reply fs_list_files(CommandContext& ctx) {
  auto limit = indexing::effective_file_limit(ctx.optional_arg<std::uint64_t>("limit"));
  auto roots = ctx.state().workspace.require_roots();
  if (!roots) return Reply::error(roots.error());
  return reply(guarded([&] { return indexing::list_files(*roots, limit); }));
}

Reply fs_list_folders(CommandContext& ctx) {
  auto roots = ctx.state().workspace.require_roots();
  if (!roots) return Reply::error(roots.error());
  return reply(guarded([&] { return indexing::list_folders(*roots); }));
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
