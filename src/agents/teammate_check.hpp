// A teammate as the user submits it, checked field by field against the catalogue's engines.
#pragma once

#include <string>

#include "common/command_error.hpp"
#include "roster/agent_profile.hpp"

namespace zuvo::agents {

struct TeammateInput {
  std::string name;
  std::string role;
  std::string engine;
  std::string brief;
  std::string folder;
  std::string model;
};

// The fields to save, or the first refusal in the order name, role, engine, brief, model, folder.
// A brief needs an engine that takes one (a brief flag or a first message); a model needs a
// model flag.
Result<roster::ProfileFields> check_teammate(const TeammateInput& input);

}  // namespace zuvo::agents
