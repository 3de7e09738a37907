#include "agents/flag_check.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agents/version_check.hpp"
#include "common/text.hpp"

namespace zuvo::agents {

namespace {

bool has_word(std::string_view text, std::string_view word) {
  std::size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    auto end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    if (text.substr(at, end - at) == word) return true;
    at = end;
  }
  return false;
}

// The text of the command as messages show it: the program's first name and the arguments.
std::string command_text(const AgentCatalogueEntry& entry, TextList args) {
  auto program = entry.binaries.empty() ? entry.id : entry.binaries.front();
  return fmt::format("{} {}", program, joined(args, " "));
}

void check_modes(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check) {
  if (!entry.mode_args) return;
  for (auto mode : kAgentModes) {
    for (auto arg : (*entry.mode_args)[index_of(mode)]) {
      auto result = check_help_arg(arg, helps);
      if (result.refused()) {
        check.modes_unavailable[std::string(agent_mode_name(mode))] = std::move(result.refusal);
        break;
      }
    }
  }
}

void check_efforts(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check) {
  if (!entry.effort_prefix) return;
  bool all_unchecked = true;
  for (auto effort : kReasoningEfforts) {
    auto arg = std::string(*entry.effort_prefix) + std::string(entry.efforts[index_of(effort)]);
    auto result = check_help_arg(arg, helps);
    if (result.kind != ArgCheck::Kind::Unchecked) all_unchecked = false;
    if (result.refused()) check.efforts_unavailable[std::string(reasoning_effort_name(effort))] = std::move(result.refusal);
  }
  check.efforts_unchecked = all_unchecked;
}

void check_flags(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check) {
  for (const auto& flag : {entry.model_flag, entry.brief_flag, entry.name_flag, entry.session_id_flag,
                           entry.resume_by_id_flag, entry.fork_flag, entry.settings_flag}) {
    if (!flag) continue;
    if (!flag->empty() && flag->starts_with('-')) {
      if (check_help_arg(*flag, helps).refused()) check.missing.emplace_back(*flag);
      continue;
    }
    // A sub-command: one of the help commands must have run it.
    bool run = std::ranges::any_of(helps, [&](const HelpText& help) { return has_word(help.command, *flag); });
    if (!run) check.missing.emplace_back(*flag);
  }
}

void check_resume(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check) {
  if (!entry.resume_last_args) return;
  TextList args = *entry.resume_last_args;
  std::vector<HelpText> consulted;
  if (args.empty() || args.front().starts_with('-')) {
    if (!helps.empty()) consulted.push_back(helps.front());
  } else {
    for (const auto& help : helps) {
      if (has_word(help.command, args.front())) consulted.push_back(help);
    }
  }
  for (auto arg : args) {
    if (arg.size() < 2 || !arg.starts_with("--")) continue;
    if (consulted.empty() || check_help_arg(arg, consulted).refused()) {
      check.missing.push_back(joined(args, " "));
      return;
    }
  }
}

}  // namespace

ArgCheck check_help_arg(std::string_view arg, std::span<const HelpText> helps) {
  auto equals = arg.find('=');
  auto name = arg.substr(0, equals);
  std::optional<std::string_view> value;
  if (equals != std::string_view::npos) value = arg.substr(equals + 1);

  bool unchecked = false;
  for (const auto& help : helps) {
    auto option = help.options.find(std::string(name));
    if (option == help.options.end()) {
      return {ArgCheck::Kind::Refused, fmt::format("`{}` does not list {}", help.command, name)};
    }
    const auto& values = option->second;
    if (!values) {
      if (value) unchecked = true;
      continue;
    }
    if (value && std::ranges::find(*values, *value) == values->end()) {
      return {ArgCheck::Kind::Refused, fmt::format("`{}` does not list {} for {} (it lists {})", help.command, *value,
                                                   name, fmt::join(*values, ", "))};
    }
  }
  return {unchecked ? ArgCheck::Kind::Unchecked : ArgCheck::Kind::Offered, {}};
}

void check_catalogue_flags(const AgentCatalogueEntry& entry, std::span<const HelpText> helps, FlagCheck& check) {
  check_modes(entry, helps, check);
  check_efforts(entry, helps, check);
  check_flags(entry, helps, check);
  check_resume(entry, helps, check);
}

std::optional<FlagCheck> agent_flag_check(const AgentCatalogueEntry& entry, const std::filesystem::path& program,
                                          const std::optional<std::string>& version, const ProbeLimits& limits) {
  if (!entry.version_marker) return std::nullopt;
  std::span<const TextList> help_args;
  if (entry.help_args) help_args = *entry.help_args;

  std::vector<std::string> commands;
  for (auto args : help_args) commands.push_back(command_text(entry, args));
  FlagCheck check;
  std::vector<std::string> shown;
  for (const auto& command : commands) shown.push_back(fmt::format("`{}`", command));
  check.source = fmt::format("{} of {}", fmt::join(shown, " and "), version.value_or("an unknown version"));

  if (!version) {
    check.error = "not checked: the version could not be read";
    return check;
  }
  if (version->find(*entry.version_marker) == std::string::npos) {
    check.error = fmt::format("not checked: {} is not a version line ZUVO recognises as {}'s", quoted_text(*version),
                              entry.name);
    return check;
  }

  std::vector<HelpText> helps;
  for (std::size_t i = 0; i < help_args.size(); ++i) {
    auto run = run_with_timeout(program, {help_args[i].begin(), help_args[i].end()}, limits);
    if (!run) {
      check.error = fmt::format("not checked: `{}` failed ({})", commands[i], run.error());
      return check;
    }
    auto options = read_help_options(run->stdout_text);
    if (!options.contains("--help")) {
      check.error = fmt::format("not checked: the output of `{}` could not be read as a help text", commands[i]);
      return check;
    }
    helps.push_back(HelpText{commands[i], std::move(options)});
  }
  check_catalogue_flags(entry, helps, check);
  return check;
}

}  // namespace zuvo::agents
