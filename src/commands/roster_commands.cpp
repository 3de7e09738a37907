// The roster commands: list, save and delete teammates, and read a teammate's runs.
#include "agents/teammate_check.hpp"
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"
#include "memory/memory_store.hpp"
#include "roster/agent_runs.hpp"

namespace zuvo::commands {

namespace {

constexpr std::uint32_t kRunsDefaultLimit = 50;
constexpr std::uint32_t kRunsMaxLimit = 500;

// One shape serves both kinds of save: without an id the teammate is created, with one the
// existing teammate is updated.
struct TeammateArg {
  std::optional<std::int64_t> id;
  agents::TeammateInput input;
};

// The argument `teammate`: name and engine required, the other texts "" when absent.
TeammateArg teammate_arg(CommandContext& ctx) {
  auto value = ctx.arg<nlohmann::json>("teammate");
  // The lines after each refuse call rely on fail_arg not returning; value.find and the get calls
  // below are meant only for input that has passed its check.
  auto refuse = [&](const std::string& reason) { ctx.fail_arg("teammate", reason); };
  if (!value.is_object()) refuse("invalid type: " + detail::describe_json(value) + ", expected struct TeammateInput");
  TeammateArg out;
  auto text = [&](const char* key, std::string& field, bool required) {
    auto found = value.find(key);
    // Null counts as absent only for an optional text. For a required one it falls through to the
    // type check, so a missing name reports "missing field" while "name": null reports "invalid
    // type".
    if (found == value.end() || (found->is_null() && !required)) {
      if (required) refuse(std::string("missing field `") + key + "` in struct TeammateInput");
      return;
    }
    if (!found->is_string()) {
      refuse("invalid type: " + detail::describe_json(*found) + ", expected a string for `" + key +
             "` in struct TeammateInput");
    }
    field = found->get<std::string>();
  };
  if (auto id = value.find("id"); id != value.end() && !id->is_null()) {
    // JSON integers may be stored unsigned, and one above INT64_MAX would change its value when
    // read as a signed number. So -1 and 7 pass, while 9223372036854775808 and 1.0 are refused.
    if (!id->is_number_integer() || (id->is_number_unsigned() && id->get<std::uint64_t>() > INT64_MAX)) {
      refuse("invalid type: " + detail::describe_json(*id) + ", expected i64 for `id` in struct TeammateInput");
    }
    out.id = id->get<std::int64_t>();
  }
  // The order of these calls decides which problem is reported: with both name and engine missing,
  // the error speaks of name.
  text("name", out.input.name, true);
  text("role", out.input.role, false);
  text("engine", out.input.engine, true);
  text("brief", out.input.brief, false);
  text("folder", out.input.folder, false);
  text("model", out.input.model, false);
  return out;
}

Reply roster_list(CommandContext& ctx) { return reply(roster::list_profiles(*ctx.state().db->lock())); }

Reply roster_save(CommandContext& ctx) {
  auto teammate = teammate_arg(ctx);
  // The check runs before the database is locked, and what gets stored is its result, not the raw
  // input.
  auto fields = TRY(agents::check_teammate(teammate.input));
  // The lambda keeps one lock over the write and the read that follows, so no other user of the
  // lock can change the row in between. The lock ends with the lambda, before the audit call,
  // which is given the database and not the locked connection.
  auto saved = TRY([&]() -> Result<roster::AgentProfile> {
    auto locked = ctx.state().db->lock();
    auto now = now_ms();
    std::int64_t id = 0;
    if (teammate.id) {
      if (auto updated = roster::profile_update(*locked, *teammate.id, fields, now); !updated) {
        return fail(std::move(updated.error()));
      }
      id = *teammate.id;
    } else {
      auto inserted = roster::profile_insert(*locked, fields, now);
      if (!inserted) return fail(std::move(inserted.error()));
      id = *inserted;
    }
    // Reading the row back makes the answer show what was stored, including the id of a new
    // teammate.
    return roster::profile_by_id(*locked, id);
  }());
  audit_log_write(*ctx.state().db, teammate.id ? "roster.update" : "roster.create", saved.name, saved.engine);
  return Reply::success(saved);
}

// The teammate, its runs (through the foreign key) and its own memory go together or not at all.
Reply roster_delete(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  auto& database = *ctx.state().db;
  // The profile is read before the deletion because the audit row needs its name afterwards. An
  // error here ends the command with nothing deleted, and the temporary lock is released at the
  // end of the statement, so the block below can lock again.
  auto profile = TRY(roster::profile_by_id(*database.lock(), id));
  {
    auto locked = database.lock();
    TRY(db::in_transaction(*locked, [&]() -> Status {
      TRY(roster::profile_delete(*locked, id));
      return memory::memory_delete_of_teammate(*locked, id);
    }));
  }
  audit_log_write(database, "roster.delete", profile.name);
  return Reply::success();
}

Reply roster_runs(CommandContext& ctx) {
  auto id = ctx.arg<std::int64_t>("id");
  // An absent limit gives 50, a limit of 20 stays 20, and 2000 is cut to 500 without an error.
  auto limit = std::min(ctx.optional_arg<std::uint32_t>("limit").value_or(kRunsDefaultLimit), kRunsMaxLimit);
  return reply(roster::list_profile_runs(*ctx.state().db->lock(), id, limit));
}

constexpr Binding kRosterBindings[] = {
    {"roster_delete", roster_delete},
    {"roster_list", roster_list},
    {"roster_runs", roster_runs},
    {"roster_save", roster_save},
};

}  // namespace

std::span<const Binding> roster_commands() { return kRosterBindings; }

}  // namespace zuvo::commands
