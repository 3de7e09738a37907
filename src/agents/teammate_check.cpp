/*
 * Turns a submitted teammate into the fields to save, stopping at the first one that fails. The
 * engine is looked up before the brief and the model because both are judged by the catalogue
 * entry it yields. What the checks return is stored, not the raw input.
 */
#include "agents/teammate_check.hpp"

#include "agents/catalogue.hpp"
#include "chat_files/model_name.hpp"
#include "common/unicode_text.hpp"
#include "roster/teammate_fields.hpp"

namespace zuvo::agents {

Result<roster::ProfileFields> check_teammate(const TeammateInput& input) {
  roster::ProfileFields fields;
  auto name = roster::check_single_line(input.name, "The name", roster::kNameMaxChars, true);
  if (!name) return fail(std::move(name.error()));
  fields.name = std::move(*name);
  auto role = roster::check_single_line(input.role, "The role", roster::kRoleMaxChars, false);
  if (!role) return fail(std::move(role.error()));
  fields.role = std::move(*role);

  const auto* entry = agent_catalogue_get(trimmed_text(input.engine));
  if (!entry) return fail(CommandError::invalid_input("unknown engine: " + input.engine));
  // The catalogue's own id is saved, since the input was trimmed for the lookup only.
  fields.engine = std::string(entry->id);
  const std::string engine_name(entry->name);

  auto brief = roster::check_brief(input.brief);
  if (!brief) return fail(std::move(brief.error()));
  // Refused only when the engine has neither a brief flag nor a prompt mode; an empty brief passes
  // for every engine.
  if (!brief->empty() && !entry->brief_flag && entry->prompt_mode == PromptMode::None) {
    return fail(CommandError::invalid_input(engine_name +
                                            " has no documented way to receive a brief from ZUVO; leave the "
                                            "brief empty for this engine"));
  }
  fields.brief = std::move(*brief);

  // Trimming comes first, so a model of blanks alone counts as none and skips both checks.
  fields.model = trimmed_text(input.model);
  if (!fields.model.empty()) {
    if (!entry->model_flag) {
      return fail(CommandError::invalid_input(engine_name + " has no documented model flag; leave the model empty"));
    }
    if (!chat_files::valid_model_name(fields.model)) {
      return fail(CommandError::invalid_input("not a model name: " + fields.model));
    }
  }

  auto folder = roster::normalize_teammate_folder(input.folder);
  if (!folder) return fail(std::move(folder.error()));
  fields.folder = std::move(*folder);
  return fields;
}

}  // namespace zuvo::agents
