// audit_list: the newest rows of the audit log for the front end's audit view.
#include "state/app_state.hpp"
#include "commands/areas.hpp"
#include "db/audit_log.hpp"

namespace zuvo::commands {

namespace {

Reply audit_list(CommandContext& ctx) {
  auto limit = ctx.optional_arg<std::uint32_t>("limit");
  auto& state = ctx.state();
  // Rows still waiting for their batch are listed too.
  if (state.audit) state.audit->flush();
  return reply(zuvo::audit_list(*state.db->lock(), limit));
}

constexpr Binding kAuditBindings[] = {
    {"audit_list", audit_list},
};

}  // namespace

std::span<const Binding> audit_commands() { return kAuditBindings; }

}  // namespace zuvo::commands
