#include "tools/approvals.hpp"

#include "common/unicode_text.hpp"

namespace zuvo::tools {

std::string approval_arguments_text(const nlohmann::json& arguments) {
  try {
    return arguments.dump(2);
  } catch (const nlohmann::json::exception&) {
    return {};
  }
}

nlohmann::json approval_payload(const ApprovalRequest& request) {
  auto chars = to_u32(request.arguments);
  bool cut = chars.size() > kApprovalArgumentsChars;
  auto shown = cut ? to_utf8(std::u32string_view(chars).substr(0, kApprovalArgumentsChars)) : request.arguments;
  nlohmann::ordered_json annotations = request.annotations;
  return {
      {"id", request.id},
      {"server", request.server},
      {"serverName", request.server_name},
      {"tool", request.tool},
      {"fullName", request.full_name},
      {"title", request.title ? nlohmann::json(*request.title) : nlohmann::json(nullptr)},
      {"description", request.description ? nlohmann::json(*request.description) : nlohmann::json(nullptr)},
      {"annotations", nlohmann::json::parse(annotations.dump())},
      {"arguments", shown},
      {"argumentsCut", cut},
      {"argumentsBytes", request.arguments.size()},
      {"argumentsWhole", cut ? nlohmann::json(request.arguments) : nlohmann::json(nullptr)},
      {"requestedBy", request.requested_by},
  };
}

std::optional<ApprovalAnswer> approval_request(const ToolManagerPtr& manager, const ApprovalRequest& request) {
  auto slot = std::make_shared<ApprovalSlot>();
  {
    std::lock_guard lock(manager->approvals_mutex);
    manager->approvals[request.id] = slot;
  }
  manager->emit("tool-approval", approval_payload(request));
  auto deadline = std::chrono::steady_clock::now() + manager->times.approval_wait;
  {
    std::unique_lock lock(slot->mutex);
    if (slot->ready.wait_until(lock, deadline, [&] { return slot->answer.has_value(); })) return slot->answer;
  }
  {
    std::lock_guard lock(manager->approvals_mutex);
    auto found = manager->approvals.find(request.id);
    if (found != manager->approvals.end() && found->second == slot) manager->approvals.erase(found);
  }
  manager->emit("tool-approval-closed", {{"id", request.id}});
  return std::nullopt;
}

Status approval_answer(const ToolManagerPtr& manager, std::uint64_t id, ApprovalAnswer answer) {
  std::shared_ptr<ApprovalSlot> slot;
  {
    std::lock_guard lock(manager->approvals_mutex);
    auto found = manager->approvals.find(id);
    if (found != manager->approvals.end()) {
      slot = std::move(found->second);
      manager->approvals.erase(found);
    }
  }
  if (!slot) return fail(CommandError::conflict("This request was already answered or has expired."));
  {
    std::lock_guard lock(slot->mutex);
    slot->answer = answer;
  }
  slot->ready.notify_all();
  manager->emit("tool-approval-closed", {{"id", id}});
  return {};
}

}  // namespace zuvo::tools
