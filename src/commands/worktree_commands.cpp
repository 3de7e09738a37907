// The worktree commands of the launcher and the review pane. Every git run happens on the
// runtime's pool; audit rows are written after the work has ended, and only when it succeeded.
// Commands that name a worktree or mission need no open workspace: the row names the repository.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "git/worktree_conflicts.hpp"
#include "git/worktree_create.hpp"
#include "git/worktree_integrate.hpp"
#include "git/worktree_listing.hpp"
#include "git/worktree_remove.hpp"
#include "git/worktree_snapshot.hpp"
#include "git/worktree_verify_target.hpp"
#include "git/worktree_view.hpp"
#include "verifier/verification.hpp"
#include "workspace/paths.hpp"
#include "workspace/trust.hpp"

namespace zuvo::commands {

namespace {

namespace fs = std::filesystem;
using git::RepoTrust;

// Exactly 64 ids pass and 65 are refused. The refusal text below spells the number out, so change
// both together.
constexpr std::size_t kMaxIntegrated = 64;

// Restricted and undecided workspaces, and no workspace at all, run no program the repository names.
RepoTrust worktree_repo_trust(AppState& state) {
  // Tests for the one value that grants trust, so a value added to WorkspaceTrust later counts as
  // untrusted until it is handled here.
  return workspace::workspace_trust(state.workspace, *state.db) == workspace::WorkspaceTrust::Trusted
             ? RepoTrust::Trusted
             : RepoTrust::Untrusted;
}

// `work(first root, trust)`; NoWorkspace first.
template <typename Work>
auto on_primary_root(CommandContext& ctx, Work work) -> decltype(work(fs::path(), RepoTrust::Trusted)) {
  auto& state = ctx.state();
  // Without a root the error goes back from here, before the trust is looked up, so the work never
  // runs with an empty path.
  auto root = TRY(workspace::require_primary_root(state.workspace));
  auto trust = worktree_repo_trust(state);
  return work(root, trust);
}

// Trust comes from the workspace open now, not from the repository the row names. With none open
// the work still runs, as untrusted.
template <typename Work>
auto on_database(CommandContext& ctx, Work work) -> decltype(work(std::declval<db::Database&>(), RepoTrust::Trusted)) {
  auto& state = ctx.state();
  auto trust = worktree_repo_trust(state);
  return work(*state.db, trust);
}

Reply worktree_check(CommandContext& ctx) {
  // `reply` turns the whole result into the answer, its error included. Handlers that write an
  // audit row unwrap with TRY instead, because they need the value for the row first.
  return reply(on_primary_root(ctx, [](const fs::path& root, RepoTrust trust) {
    return git::worktree_base_check(root, trust);
  }));
}

Reply worktree_create(CommandContext& ctx) {
  auto mission_id = ctx.optional_arg<std::string>("missionId");
  auto owner = ctx.arg<std::string>("owner");
  auto objective = ctx.optional_arg<std::string>("objective");
  auto allow = ctx.arg<bool>("allowUncommitted");
  auto& state = ctx.state();
  auto made = TRY(on_primary_root(ctx, [&](const fs::path& root, RepoTrust trust) {
    // Filled by position: the order must follow the fields of WorktreeRequest. The lambda may
    // capture locals by reference, as on_primary_root calls it before returning.
    git::WorktreeRequest request{root, state.data_dir, owner, mission_id, objective, std::nullopt, allow};
    return git::create_worktree(*state.db, request, trust);
  }));
  // A failed creation has already left through TRY. The detail reads like "ann on topic" for owner
  // "ann" and branch "topic".
  audit_log_write(*state.db, "worktree.create", made.path, made.owner + " on " + made.branch);
  return Reply::success(nlohmann::ordered_json(made));
}

Reply worktree_collect(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto snapshot = TRY(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::snapshot_worktree(database, id, trust);
  }));
  // Written from the returned snapshot rather than the argument, so the row names the commit that
  // this collection produced.
  audit_log_write(*ctx.state().db, "worktree.collect", snapshot.id, snapshot.commit);
  return Reply::success(nlohmann::ordered_json(snapshot));
}

Reply worktree_list(CommandContext& ctx) {
  auto& state = ctx.state();
  // The database is captured from the state, since on_primary_root hands its work only the root
  // and the trust.
  return reply(on_primary_root(ctx, [&](const fs::path& root, RepoTrust trust) {
    return git::list_worktrees(*state.db, root, trust);
  }));
}

Reply worktree_missions(CommandContext& ctx) {
  auto& state = ctx.state();
  return reply(on_primary_root(ctx, [&](const fs::path& root, RepoTrust trust) {
    return git::list_worktree_missions(*state.db, root, trust);
  }));
}

Reply worktree_diff(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  return reply(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::worktree_diff(database, id, trust);
  }));
}

Reply worktree_file(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto path = ctx.arg<std::string>("path");
  return reply(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::worktree_file(database, id, path, trust);
  }));
}

Reply worktree_conflicts(CommandContext& ctx) {
  auto mission_id = ctx.arg<std::string>("missionId");
  return reply(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::mission_conflicts(database, mission_id, trust);
  }));
}

Reply worktree_integrate(CommandContext& ctx) {
  auto mission_id = ctx.arg<std::string>("missionId");
  auto ids = ctx.arg<std::vector<std::string>>("ids");
  // Both ends of the range are checked before any work on the database or the repository. The
  // limit counts entries as they were sent, so an id given twice counts twice, and the list is
  // passed on in the order received.
  if (ids.empty()) return Reply::error(CommandError::invalid_input("choose at least one worktree to integrate"));
  if (ids.size() > kMaxIntegrated) {
    return Reply::error(CommandError::invalid_input("at most 64 worktrees per integration"));
  }
  auto& state = ctx.state();
  auto outcome = TRY(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::integrate_worktrees(database, state.data_dir, mission_id, ids, trust);
  }));
  // Skipped and conflicting worktrees are part of a successful outcome, so the row is written for
  // them too, for example "3 integrated, 1 skipped, 0 with conflicts". Only an error from the
  // integration itself leaves no row.
  audit_log_write(*state.db, "worktree.integrate", outcome.review_branch,
                  std::to_string(outcome.integrated.size()) + " integrated, " +
                      std::to_string(outcome.skipped.size()) + " skipped, " +
                      std::to_string(outcome.conflicts.size()) + " with conflicts");
  return Reply::success(nlohmann::ordered_json(outcome));
}

Reply worktree_remove(CommandContext& ctx) {
  auto id = ctx.arg<std::string>("id");
  auto force = ctx.arg<bool>("force");
  auto removal = TRY(on_database(ctx, [&](db::Database& database, RepoTrust trust) {
    return git::remove_worktree(database, id, force, trust);
  }));
  // Records the flag the caller sent: "forced" does not tell whether the removal needed force.
  audit_log_write(*ctx.state().db, "worktree.remove", removal.id, force ? "forced" : "clean");
  return Reply::success(nlohmann::ordered_json(removal));
}

Reply worktree_prune(CommandContext& ctx) {
  auto& state = ctx.state();
  return reply(on_primary_root(ctx, [&](const fs::path& root, RepoTrust trust) {
    return git::prune_worktrees(*state.db, root, trust);
  }));
}

Reply worktree_verify(CommandContext& ctx) {
  auto target_text = ctx.arg<std::string>("target");
  // The match is exact, capitals included. The choice below turns every text but "review" into
  // Worktree, so it depends on this check to keep other texts out.
  if (target_text != "worktree" && target_text != "review") {
    ctx.fail_arg("target", "unknown variant `" + target_text + "`, expected `worktree` or `review`");
  }
  auto target = target_text == "review" ? git::VerifyTarget::Review : git::VerifyTarget::Worktree;
  auto id = ctx.arg<std::string>("id");
  auto command_text = ctx.arg<std::string>("command");
  auto timeout = ctx.arg<std::uint64_t>("timeoutSecs");
  // From here on `command` is used, for the run and for the audit row, and not the text as it came
  // in.
  auto command = TRY(verifier::checked_verification_command(command_text));
  // A gate only: its result is dropped and the run gets `timeout` as sent. It stands before the
  // folder lookup, so a refused command or timeout starts nothing.
  TRY(verifier::checked_verification_timeout(timeout));
  auto& state = ctx.state();
  auto folder = TRY(git::verify_folder(*state.db, target, id));
  // The runner takes the command as given: it is passed trimmed, as one argument of the shell.
  auto verification = verifier::run_verification({command, folder, timeout});
  // A command that ran and failed is a result, not an error: it gets its row with "failed", and
  // the reply below is still a success that carries the verification.
  audit_log_write(*state.db, "worktree.verify", command + " in " + workspace::path_text(folder),
                  verification.passed ? "passed" : "failed");
  return Reply::success(verifier::to_json(verification));
}

// The handlers have internal linkage, so this table is the way to them from outside: one that is
// left out cannot be called by name.
constexpr Binding kWorktreeBindings[] = {
    {"worktree_check", worktree_check},         {"worktree_create", worktree_create},
    {"worktree_collect", worktree_collect},     {"worktree_list", worktree_list},
    {"worktree_missions", worktree_missions},   {"worktree_diff", worktree_diff},
    {"worktree_file", worktree_file},           {"worktree_conflicts", worktree_conflicts},
    {"worktree_integrate", worktree_integrate}, {"worktree_remove", worktree_remove},
    {"worktree_prune", worktree_prune},         {"worktree_verify", worktree_verify},
};

}  // namespace

// The span points into a table with static storage, so it stays valid for the whole run.
std::span<const Binding> worktree_commands() { return kWorktreeBindings; }

}  // namespace zuvo::commands
