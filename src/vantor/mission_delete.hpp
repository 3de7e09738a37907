// Deleting a mission that is not at work: its rows, its log and its memory in one transaction; its
// worktrees stay.
#pragma once

#include <string>

#include "common/command_error.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

Status mission_delete(MissionEngine& engine, MissionHost& host, const std::string& id);

}  // namespace zuvo::vantor
