// search_workspace and search_replace: the workspace text search and its replace.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "search/replace.hpp"
#include "search/workspace_search.hpp"

namespace zuvo::commands {

namespace {

search::SearchQuery query_arg(CommandContext& ctx) {
  auto query = search::read_search_query(ctx.arg<nlohmann::json>("query"));
  // A query that can't be read is a failure of the argument, not an error of the search. The
  // dereference below relies on fail_arg not returning.
  if (!query) ctx.fail_arg("query", query.error());
  return std::move(*query);
}

Reply search_workspace(CommandContext& ctx) {
  auto query = query_arg(ctx);
  // Without usable roots the command answers with that error and no search starts.
  auto roots = TRY(ctx.state().workspace.require_roots());
  return reply(search::search_run(roots, query));
}

Reply search_replace(CommandContext& ctx) {
  auto query = query_arg(ctx);
  auto replacement = ctx.arg<std::string>("replacement");
  auto paths = ctx.arg<std::vector<std::string>>("paths");
  auto roots = TRY(ctx.state().workspace.require_roots());
  auto result = search::search_replace_files(roots, paths, query, replacement);
  // Only a successful replace is audited. The row has no target, since one call can cover many
  // paths; its detail is built from the result together with the number of paths asked for. The
  // failure case is left to reply below.
  if (result) audit_log_write(*ctx.state().db, "search.replace", std::nullopt, search::replace_audit_detail(*result, paths.size()));
  return reply(result);
}

}  // namespace

std::span<const Binding> search_commands() {
  static const Binding bindings[] = {
      {"search_replace", search_replace},
      {"search_workspace", search_workspace},
  };
  return bindings;
}

}  // namespace zuvo::commands
