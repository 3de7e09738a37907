// The git commands of the source-control view. Every git run happens on the runtime's pool; audit
// rows are written after the git work has ended, and only when it succeeded. In a workspace that
// is not trusted, git runs with the repository's own programs switched off.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "git/commit.hpp"
#include "git/diff_text.hpp"
#include "git/log.hpp"
#include "git/push_pull.hpp"
#include "git/repo.hpp"
#include "git/show.hpp"
#include "git/staging.hpp"
#include "git/status.hpp"
#include "workspace/trust.hpp"

namespace zuvo::commands {

namespace {

namespace fs = std::filesystem;
using git::RepoTrust;

// Restricted and undecided workspaces alike run no program the repository names.
RepoTrust git_repo_trust(AppState& state) {
  // Only the answer Trusted gives full trust; everything else falls to Untrusted, so a further
  // WorkspaceTrust value would be restricted until it is handled here. The state is asked on each
  // call, so a change of trust counts from the next command on.
  return workspace::workspace_trust(state.workspace, *state.db) == workspace::WorkspaceTrust::Trusted
             ? RepoTrust::Trusted
             : RepoTrust::Untrusted;
}

// `work(roots, trust)` on the open workspace; NoWorkspace first.
template <typename Work>
auto on_workspace(CommandContext& ctx, Work work) -> decltype(work(std::vector<fs::path>(), RepoTrust::Trusted)) {
  auto& state = ctx.state();
  auto roots = TRY(state.workspace.require_roots());
  // Trust is looked up after the roots, so without a workspace the database is not asked. One
  // value then serves the whole of `work`, which keeps the steps of a command under the same
  // trust.
  auto trust = git_repo_trust(state);
  return work(roots, trust);
}

// The repository named by an optional `repoRoot`, else the first root's.
Result<fs::path> chosen_repository(const std::vector<fs::path>& roots, const std::optional<std::string>& repo,
                                   RepoTrust trust) {
  // front() needs at least one root, so this relies on require_roots not succeeding with an empty
  // list. With roots A and B and no `repoRoot`, the search starts from A.
  fs::path folder = roots.front();
  if (repo) {
    folder = TRY(git::resolve_repo_argument(roots, *repo, trust));
  }
  // Both ways end here, so the first root and a named folder have to pass the same repository
  // check.
  return git::require_repo_root(folder, trust);
}

Reply git_status(CommandContext& ctx) {
  return reply(on_workspace(ctx, [](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::git_status_all(roots, trust);
  }));
}

Reply git_stage(CommandContext& ctx) {
  auto paths = ctx.arg<std::vector<std::string>>("paths");
  // Capturing by reference is fine because on_workspace runs the lambda before it returns, while
  // `paths` still exists.
  return reply(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::git_stage_paths(roots, paths, trust);
  }));
}

Reply git_unstage(CommandContext& ctx) {
  auto paths = ctx.arg<std::vector<std::string>>("paths");
  return reply(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::git_unstage_paths(roots, paths, trust);
  }));
}

Reply git_discard(CommandContext& ctx) {
  auto tracked = ctx.arg<std::vector<std::string>>("tracked");
  auto untracked = ctx.arg<std::vector<std::string>>("untracked");
  // The audit row keeps counts, not file names: two tracked paths and one untracked give "2
  // tracked, 1 untracked". The counts are those of the request.
  auto detail = std::to_string(tracked.size()) + " tracked, " + std::to_string(untracked.size()) + " untracked";
  // The value is not needed, but TRY is: without it a failed discard would go on to the audit row
  // and answer success.
  TRY(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::git_discard_paths(roots, tracked, untracked, trust);
  }));
  audit_log_write(*ctx.state().db, "git.discard", std::nullopt, detail);
  return Reply::success();
}

Reply git_commit(CommandContext& ctx) {
  auto repo = ctx.arg<std::string>("repoRoot");
  auto message = ctx.arg<std::string>("message");
  auto amend = ctx.arg<bool>("amend");
  // The return type is written out because the TRY inside returns an error while the last line
  // returns the commit's hash. The folder is resolved against the roots before git commits
  // anything.
  auto hash = TRY(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) -> Result<std::string> {
    auto folder = TRY(git::resolve_repo_argument(roots, repo, trust));
    return git::git_commit_in(folder, message, amend, trust);
  }));
  // The row's target is the new hash and its detail only the first line of the message, so the
  // rest of a long message stays out of the log.
  audit_log_write(*ctx.state().db, "git.commit", hash, git::commit_first_line(message));
  return Reply::success(hash);
}

Reply git_show(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  auto rev = ctx.arg<std::string>("rev");
  auto text = TRY(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::git_show_read(roots, path, rev, trust);
  }));
  // Having no text is a valid answer and is sent as null, while an empty file is sent as "". An
  // error has already left through TRY.
  return Reply::success(text ? nlohmann::ordered_json(*text) : nullptr);
}

Reply git_merge_sides(CommandContext& ctx) {
  auto path = ctx.arg<std::string>("path");
  return reply(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) {
    return git::merge_sides_read(roots, path, trust);
  }));
}

Reply git_log(CommandContext& ctx) {
  auto limit = ctx.optional_arg<std::uint32_t>("limit");
  auto repo = ctx.optional_arg<std::string>("repoRoot");
  return reply(on_workspace(
      ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) -> Result<std::vector<git::GitLogEntry>> {
        // The optional argument is settled before the log is read, so a bad `repoRoot` answers its
        // own error. An absent limit is passed on as absent.
        auto root = TRY(chosen_repository(roots, repo, trust));
        return git::git_log_read(root, limit, trust);
      }));
}

Reply git_diff_text(CommandContext& ctx) {
  // `staged` must be sent, while `repoRoot` may be left out, in which case chosen_repository
  // starts from the first root.
  auto staged = ctx.arg<bool>("staged");
  auto repo = ctx.optional_arg<std::string>("repoRoot");
  return reply(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) -> Result<git::DiffText> {
    auto root = TRY(chosen_repository(roots, repo, trust));
    return git::git_diff_read(root, staged, trust);
  }));
}

Reply git_init(CommandContext& ctx) {
  TRY(on_workspace(ctx, [](const std::vector<fs::path>& roots, RepoTrust trust) {
    // Only the first root is initialised; further roots of the workspace are left alone.
    return git::git_init_in(roots.front(), trust);
  }));
  audit_log_write(*ctx.state().db, "git.init");
  return Reply::success();
}

// Push or pull: the argument resolved, the git work, and one audit row naming `repoRoot` as sent.
template <auto Operation>
Reply remote_command(CommandContext& ctx, std::string_view action) {
  auto repo = ctx.arg<std::string>("repoRoot");
  // `folder` lives only inside the lambda, so the audit row below uses the argument text. A failed
  // resolve or a failed Operation leaves through TRY and writes no row.
  auto answer = TRY(on_workspace(ctx, [&](const std::vector<fs::path>& roots, RepoTrust trust) -> Result<std::string> {
    auto folder = TRY(git::resolve_repo_argument(roots, repo, trust));
    return Operation(folder, trust);
  }));
  audit_log_write(*ctx.state().db, action, repo);
  return Reply::success(answer);
}

// The operation and the audit word are paired only here: git_pull_in goes with "git.pull". A
// mismatch would compile and log the wrong action.
Reply git_pull(CommandContext& ctx) { return remote_command<git::git_pull_in>(ctx, "git.pull"); }
Reply git_push(CommandContext& ctx) { return remote_command<git::git_push_in>(ctx, "git.push"); }

// Dispatcher requires every bound name to be in the command table, so a new wrapper needs an entry
// there as well as here.
constexpr Binding kGitBindings[] = {
    {"git_status", git_status},       {"git_stage", git_stage},     {"git_unstage", git_unstage},
    {"git_discard", git_discard},     {"git_commit", git_commit},   {"git_show", git_show},
    {"git_merge_sides", git_merge_sides}, {"git_log", git_log},     {"git_diff_text", git_diff_text},
    {"git_init", git_init},           {"git_pull", git_pull},       {"git_push", git_push},
};

}  // namespace

std::span<const Binding> git_commands() { return kGitBindings; }

}  // namespace zuvo::commands
