// Checking the catalogue's launch arguments of one agent against the help texts of its installed
// version: which permission modes and efforts it refuses, and which flags it lacks.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agents/catalogue.hpp"
#include "agents/detect_info.hpp"
#include "agents/help_text_check.hpp"
#include "agents/probe_runner.hpp"

namespace zuvo::agents {

struct ArgCheck {
  enum class Kind { Offered, Unchecked, Refused };
  Kind kind = Kind::Offered;
  std::string refusal;  // Refused only

  bool refused() const { return kind == Kind::Refused; }
};

// "--name=value" against every help text: refused when one of them lacks the option or names
// values without this one; unchecked when the value cannot be checked in at least one.
ArgCheck check_help_arg(std::string_view arg, std::span<const HelpText> helps);

// Fills the four lists of `check` (modes, efforts, flags, resume arguments) from the help texts.
void check_catalogue_flags(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check);

// The whole check for an installed program whose version was read (or not): runs the entry's help
// commands one after the other. None when the entry has no version marker.
std::optional<FlagCheck> agent_flag_check(const AgentCatalogueEntry& entry, const std::filesystem::path& program,
                                          const std::optional<std::string>& version, const ProbeLimits& limits);

}  // namespace zuvo::agents
