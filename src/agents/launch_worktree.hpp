// The working folder of an agent started in a worktree the program made: the row, its repository
// against the open workspace's, and git's own list, before anything runs there.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "agents/launch_context.hpp"
#include "common/command_error.hpp"
#include "roster/agent_profile.hpp"

namespace zuvo::agents {

Result<std::filesystem::path> launch_worktree_folder(const LaunchContext& launch, std::string_view id,
                                                     const std::optional<roster::AgentProfile>& profile);

}  // namespace zuvo::agents
