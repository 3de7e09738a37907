// The memory commands: list, add, update, turn off and on, delete, and the preview of the preamble.
#include <charconv>

#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "memory/memory_store.hpp"
#include "memory/preamble.hpp"
#include "missions/mission_store.hpp"
#include "roster/agent_profile.hpp"
#include "workspace/paths.hpp"

namespace zuvo::commands {

namespace {

using namespace zuvo::memory;

// Lists, changes and previews memory entries, which belong to a workspace folder, a teammate or a
// mission. A changing command decodes its arguments, changes the database under its lock, gives
// the lock back and only then calls announce for the audit row and the event. That order matters
// because announce goes to the same database again. Listing and preview only read, so they
// announce nothing.
constexpr std::uint32_t kPreviewBudget = 6000;

MemoryScope scope_arg(CommandContext& ctx) {
  auto word = ctx.arg<std::string>("scope");
  auto scope = scope_from_name(word);
  // The dereference below relies on fail_arg not returning, here and in kind_arg.
  if (!scope) ctx.fail_arg("scope", "unknown variant `" + word + "`, expected one of `workspace`, `agent`, `mission`");
  return *scope;
}

MemoryKind kind_arg(CommandContext& ctx) {
  auto word = ctx.arg<std::string>("kind");
  auto kind = kind_from_name(word);
  if (!kind) ctx.fail_arg("kind", "unknown variant `" + word + "`, expected one of `verified`, `note`, `guess`");
  return *kind;
}

// An optional sign, then decimal digits only, within range.
std::optional<std::int64_t> teammate_id(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view digits = *text;
  bool negative = digits.front() == '-';
  // std::from_chars takes a leading minus but no plus, so the sign is removed here and only a
  // minus is put back: "+7" is parsed as "7" and "-7" as "-7".
  if (digits.front() == '+' || negative) digits.remove_prefix(1);
  // A sign alone leaves nothing and is refused. So is a second sign: without this check "+-7"
  // would lose its plus and be read as -7.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  std::string number = (negative ? "-" : "") + std::string(digits);
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
  // Parsing stops at the first character that is not a digit, so "12a" yields 12 with `end` before
  // the "a"; comparing `end` refuses it. A number too large for 64 bits sets the error instead.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return id;
}

// The scope id an entry of `scope` is stored under; the caller holds the lock.
Result<std::string> scope_id_for(db::Connection& connection, const workspace::WorkspaceState& workspace, MemoryScope scope,
                                 const std::optional<std::string>& given) {
  switch (scope) {
    case MemoryScope::Workspace: {
      // The `given` id is ignored for this scope; the entry is stored under the primary root of
      // the open workspace.
      auto root = workspace::primary_root(workspace);
      if (!root) return fail(CommandError::no_workspace());
      return *root;
    }
    case MemoryScope::Agent: {
      auto id = teammate_id(given);
      if (!id) return fail(CommandError::invalid_input("a teammate's memory needs the teammate"));
      auto profile = roster::profile_by_id(connection, *id);
      if (!profile) return fail(std::move(profile.error()));
      // The id is written out from the number, not copied from the text, so "7", "+7" and "007"
      // all end up under "7" and one teammate's entries are not split.
      return std::to_string(profile->id);
    }
    case MemoryScope::Mission: {
      if (!given) return fail(CommandError::invalid_input("a mission's memory needs the mission"));
      // The mission is fetched only to prove that it exists; its id is then used as given.
      auto mission = missions::mission_get(connection, *given);
      if (!mission) return fail(std::move(mission.error()));
      return *given;
    }
  }
  // Reached only by a value outside the three enumerators.
  return fail(CommandError::internal("unknown memory scope"));
}

// The audit row and the event that follow every change, after the lock is given back.
void announce(CommandContext& ctx, std::string_view action, const std::string& target,
              std::optional<std::string_view> detail = std::nullopt) {
  audit_log_write(*ctx.state().db, action, target, detail);
  ctx.app().emit("memory-changed", nullptr);
}

Reply memory_list(CommandContext& ctx) {
  auto& state = ctx.state();
  auto folder = workspace::primary_root(state.workspace);
  auto listing = [&]() -> Result<nlohmann::ordered_json> {
    // The lock lasts until the lambda ends, so all reads below happen under one hold of it, and it
    // is released before the reply is built.
    auto locked = state.db->lock();
    std::vector<MemoryEntry> entries;
    // Adds one read to the list or passes on its error. A single failed read therefore fails the
    // whole listing instead of answering a shortened one.
    auto append = [&](Result<std::vector<MemoryEntry>> found) -> Status {
      if (!found) return fail(std::move(found.error()));
      std::ranges::move(*found, std::back_inserter(entries));
      return {};
    };
    // Without an open folder the workspace and mission entries are skipped and only the teammates'
    // are listed. Otherwise the order is workspace, teammates, then mission by mission.
    if (folder) {
      if (auto read = append(memory_entries_of_scope(*locked, MemoryScope::Workspace, *folder)); !read) {
        return fail(std::move(read.error()));
      }
    }
    if (auto read = append(memory_entries_of_teammates(*locked)); !read) return fail(std::move(read.error()));
    if (folder) {
      auto missions = missions::missions_in_folder(*locked, *folder);
      if (!missions) return fail(std::move(missions.error()));
      for (const auto& mission : *missions) {
        if (auto read = append(memory_entries_of_scope(*locked, MemoryScope::Mission, mission.id)); !read) {
          return fail(std::move(read.error()));
        }
      }
    }
    return nlohmann::ordered_json{{"folder", folder ? nlohmann::ordered_json(*folder) : nullptr},
                                  {"entries", entries}};
  }();
  return reply(listing);
}

Reply memory_add(CommandContext& ctx) {
  auto scope = scope_arg(ctx);
  auto given = ctx.optional_arg<std::string>("scopeId");
  auto kind = kind_arg(ctx);
  auto text = ctx.arg<std::string>("text");
  auto& state = ctx.state();
  // The lambda bounds the lock: it is held while the scope id is checked and the entry inserted,
  // so both steps see the same data, and it is free again before announce.
  auto saved = TRY([&]() -> Result<MemorySaved> {
    auto locked = state.db->lock();
    auto scope_id = scope_id_for(*locked, state.workspace, scope, given);
    if (!scope_id) return fail(std::move(scope_id.error()));
    return memory_insert(*locked, scope, *scope_id, kind, "user", text);
  }());
  announce(ctx, "memory.add", std::string(scope_name(scope)), kind_name(kind));
  return Reply::success(saved);
}

Reply memory_update_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto kind = kind_arg(ctx);
  auto text = ctx.arg<std::string>("text");
  // The temporary lock lasts only for this call and is gone before announce. The request names
  // just an id, so the scope for the audit row is read from the saved entry.
  auto saved = TRY(memory_update(*ctx.state().db->lock(), id, kind, text));
  announce(ctx, "memory.update", std::string(scope_name(saved.entry.scope)), kind_name(kind));
  return Reply::success(saved);
}

Reply memory_set_disabled_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto disabled = ctx.arg<bool>("disabled");
  // The lock is a temporary of the first part of the `if` and ends at its semicolon, so it is not
  // held in the branch or in announce.
  if (auto changed = memory_set_disabled(*ctx.state().db->lock(), id, disabled); !changed) {
    return Reply::error(changed.error());
  }
  announce(ctx, disabled ? "memory.disable" : "memory.enable", std::to_string(id));
  return Reply::success();
}

Reply memory_delete_command(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  // A failure leaves here, so neither an audit row nor an event follows a delete that did not
  // happen.
  TRY(memory_delete(*ctx.state().db->lock(), id));
  announce(ctx, "memory.delete", std::to_string(id));
  return Reply::success();
}

Reply memory_preview(CommandContext& ctx) {
  auto profile_id = ctx.optional_arg<std::int64_t>("profileId");
  auto mission_id = ctx.optional_arg<std::string>("missionId");
  auto& state = ctx.state();
  auto folder = workspace::primary_root(state.workspace);
  // The lock is held until the preamble is built. The folder, the profile and the mission may each
  // be absent and are passed on that way.
  return reply(memory_preamble(*state.db->lock(), folder, profile_id, mission_id, kPreviewBudget));
}

constexpr Binding kMemoryBindings[] = {
    {"memory_add", memory_add},
    {"memory_delete", memory_delete_command},
    {"memory_list", memory_list},
    {"memory_preview", memory_preview},
    {"memory_set_disabled", memory_set_disabled_command},
    {"memory_update", memory_update_command},
};

}  // namespace

std::span<const Binding> memory_commands() { return kMemoryBindings; }

}  // namespace zuvo::commands
