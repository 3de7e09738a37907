// The file commands of the editor and explorer. Every path passes the path rule before the disk is
// touched; the disk work runs on the runtime's threads, never on the main thread.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "filesystem/copy_tree.hpp"
#include "filesystem/create_entry.hpp"
#include "filesystem/entry_at_path.hpp"
#include "filesystem/move_entry.hpp"
#include "filesystem/open_external.hpp"
#include "filesystem/reveal.hpp"
#include "filesystem/text_file.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

namespace fs = std::filesystem;

// Carries out the explorer's and editor's file commands: a wrapper decodes its arguments, on_roots
// adds the roots of the open workspace, and a filesystem operation does the work. Two templates
// produce the wrappers for commands that take a single path; those with more arguments, an audit
// row or checks of their own are written out. Operations that yield a path answer its text through
// this helper. Deleting and moving add an audit row once the disk work has succeeded.
Reply path_reply(const Result<fs::path>& path) {
  if (!path) return Reply::error(path.error());
  return Reply::success(workspace::path_text(*path));
}

// `work` on the open workspace's roots; NoWorkspace without a workspace.
template <typename Work>
auto on_roots(CommandContext& ctx, Work work) -> decltype(work(workspace::Roots())) {
  // The function returns whatever type `work` returns, so that type must also be able to carry the
  // error that TRY passes on when no workspace is open.
  auto roots = TRY(ctx.state().workspace.require_roots());
  return work(roots);
}

filesystem::TextEncoding encoding_arg(CommandContext& ctx) {
  auto name = ctx.arg<std::string>("encoding");
  auto encoding = filesystem::parse_encoding(name);
  if (!encoding) {
    // The dereference below relies on fail_arg not returning. An unknown name such as "latin1"
    // ends the command here, before any file is looked at.
    ctx.fail_arg("encoding", "unknown variant `" + name + "`, expected one of `utf8`, `utf8bom`, `utf16le`, `utf16be`");
  }
  return *encoding;
}

// A command on one path as the page names it.
template <auto Operation>
Reply named_path_command(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  // The path goes on as sent, with the roots beside it; an Operation used here has to apply the
  // path rule itself, unlike one given to path_command.
  return reply(on_roots(ctx, [&](workspace::Roots roots) { return Operation(roots, path); }));
}

// A command on one path: the path rule `Resolve`, then `Operation` on what it gives.
template <auto Resolve, auto Operation>
Reply path_command(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  // The return type is spelled out because TRY adds a return of its own for the error, so the
  // lambda's type cannot be left to deduction.
  return reply(on_roots(ctx, [&](workspace::Roots roots) -> decltype(Operation(fs::path())) {
    // When Resolve refuses the path, Operation is not called.
    auto resolved = TRY(Resolve(roots, path));
    return Operation(resolved);
  }));
}

Reply fs_write_text(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto content = ctx.arg<std::string>("content");
  auto encoding = encoding_arg(ctx);
  auto expected = ctx.optional_arg<std::uint64_t>("expectedMtimeMs");
  // The size is counted in bytes of the text as received, before it is written in the chosen
  // encoding. Content of exactly kTextFileLimit bytes passes and one byte more is refused, whether
  // or not a workspace is open.
  if (content.size() > filesystem::kTextFileLimit) {
    return Reply::error(CommandError::too_large(path, content.size(), filesystem::kTextFileLimit));
  }
  return reply(on_roots(ctx, [&](workspace::Roots roots) {
    return filesystem::write_text_at(roots, path, content, encoding, expected);
  }));
}

Reply fs_rename(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto new_name = ctx.arg<std::string>("newName");
  return path_reply(
      on_roots(ctx, [&](workspace::Roots roots) { return filesystem::rename_at(roots, path, new_name); }));
}

Reply fs_delete(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto permanent = ctx.arg<bool>("permanent");
  // delete_at gives back the path it deleted, and TRY leaves on failure, so the audit row below is
  // written only for a finished delete and names that path, not the text the page sent.
  auto deleted =
      TRY(on_roots(ctx, [&](workspace::Roots roots) { return filesystem::delete_at(roots, path, permanent); }));
  audit_log_write(*ctx.state().db, permanent ? "fs.delete.permanent" : "fs.delete.trash",
                  workspace::path_text(deleted));
  return Reply::success();
}

Reply fs_copy_into(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto dest_dir = ctx.arg<std::string>("destDir");
  return path_reply(
      on_roots(ctx, [&](workspace::Roots roots) { return filesystem::copy_into(roots, path, dest_dir); }));
}

Reply fs_move_into(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto dest_dir = ctx.arg<std::string>("destDir");
  // The result holds both ends of the move: the audit row records the two, while the page is told
  // only the new path.
  auto moved = TRY(on_roots(ctx, [&](workspace::Roots roots) { return filesystem::move_into(roots, path, dest_dir); }));
  auto to = workspace::path_text(moved.to);
  audit_log_write(*ctx.state().db, "fs.move", workspace::path_text(moved.from), to);
  return Reply::success(to);
}

Reply fs_reveal(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto& state = ctx.state();
  // Files stored with chats live under the data folder, not in the workspace, so they are tried
  // first. Asking for the roots first would make revealing such a file fail when no workspace is
  // open.
  if (auto stored = workspace::regular_file_inside(state.data_dir / "chats" / "files", path)) {
    return reply(filesystem::reveal_in_file_manager(*stored));
  }
  auto roots = TRY(state.workspace.require_roots());
  // A path that is not a stored chat file must resolve inside the workspace, and the file manager
  // gets the resolved path.
  auto target = TRY(workspace::resolve_in_workspace(roots, path));
  return reply(filesystem::reveal_in_file_manager(target));
}

Reply shell_open_external(CommandContext& ctx) {
  auto url = ctx.arg<std::string>("url");
  // This command needs no workspace; the address goes on as sent, and a failure comes back through
  // reply.
  return reply(filesystem::open_in_browser(url));
}

// A template instance is an ordinary function of the Handler type, so it can stand in the table
// beside the written-out wrappers. fs_list_files and fs_list_folders share the prefix but are
// bound in listing_commands.
constexpr Binding kFsBindings[] = {
    {"fs_read_text", named_path_command<filesystem::read_text_at>},
    {"fs_write_text", fs_write_text},
    {"fs_stat", named_path_command<filesystem::stat_at>},
    {"fs_list_dir", named_path_command<filesystem::list_dir_at>},
    {"fs_create_dir", path_command<workspace::resolve_new_path, filesystem::create_dir>},
    {"fs_create_file", path_command<workspace::resolve_new_path, filesystem::create_file>},
    {"fs_rename", fs_rename},
    {"fs_delete", fs_delete},
    {"fs_copy_into", fs_copy_into},
    {"fs_move_into", fs_move_into},
    {"fs_reveal", fs_reveal},
    {"shell_open_external", shell_open_external},
};

}  // namespace

std::span<const Binding> fs_commands() { return kFsBindings; }

}  // namespace zuvo::commands
