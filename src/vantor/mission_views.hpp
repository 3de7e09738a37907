// The mission list of the open folder and one mission's whole view, as the pages read them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/command_error.hpp"
#include "missions/mission_records.hpp"
#include "vantor/mission_engine.hpp"
#include "vantor/mission_host.hpp"

namespace zuvo::vantor {

// 19 keys, id to updatedMs; absent values as null.
nlohmann::ordered_json mission_to_json(const missions::Mission& mission);
// 18 keys, id to updatedMs.
nlohmann::ordered_json task_to_json(const missions::MissionTask& task);

// [{mission, counts: {total, done, busy, stopped}}], newest first; [] with no folder open.
Result<nlohmann::ordered_json> mission_list(MissionHost& host);

// {mission, tasks, edges, events (the newest 200, oldest first), sessions, plannerSession, review}.
Result<nlohmann::ordered_json> mission_view(MissionEngine& engine, MissionHost& host, const std::string& id);

}  // namespace zuvo::vantor
