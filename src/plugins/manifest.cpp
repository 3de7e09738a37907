/*
 * Turns a plugin folder's manifest file into a Manifest that has passed its rules, and writes one
 * back out as JSON. read_manifest bounds the size, reads the bytes, tests the encoding and passes
 * the text to parse_manifest_records, which settles the shape; check_records then tests the values
 * and the files they name. The first fault ends the chain, so the order of the checks decides
 * which message the user sees.
 */
#include "plugins/manifest.hpp"

#include <sys/stat.h>

#include <unordered_set>

#include "common/json_optional.hpp"
#include "common/text.hpp"
#include "common/utf8.hpp"
#include "plugins/file_read.hpp"
#include "plugins/text_rules.hpp"

namespace zuvo::plugins {

namespace {

// Counts commands, views and panes together: 150 commands and 60 panes make 210 and are refused.
constexpr std::size_t kMaxContributions = 200;
// Applies to each view by itself; the message at the check spells the number out, so the two
// change together.
constexpr std::size_t kMaxViewItems = 200;

std::unexpected<CommandError> refuse(std::string text) { return fail(CommandError::invalid_input(std::move(text))); }

// A plain relative path naming an existing regular file of the plugin (links followed).
Status check_plugin_file(const std::filesystem::path& folder, std::string_view label, std::string_view relative) {
  // The path rule comes before the join, so stat sees just paths that passed it.
  TRY(check_relative_path(relative));
  struct stat info {};
  auto path = join_relative(folder, relative);
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return refuse(std::string(label) + " " + std::string(relative) + " is not in the plugin folder");
  }
  return {};
}

// The prefix carries its dot: with "acme.hello.", the id "acme.hello.run" leaves "run" to be
// tested as a contribution id.
bool is_command_id(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return false;
  auto rest = id.substr(prefix.size());
  return is_contribution_id(rest);
}

// The id is tested first because the prefix for command ids is built from it. Besides comparing
// text this looks at the disk, so the same manifest can pass in one folder and fail in another
// that lacks its icon or pane page.
Status check_records(const std::filesystem::path& folder, const Manifest& m) {
  if (!is_plugin_id(m.id)) {
    return refuse(quoted_text(m.id) + " is not a plugin id (lowercase letters, digits, dots and dashes, like \"acme.hello\")");
  }
  TRY(check_one_line("name", m.name, 100));
  TRY(check_one_line("version", m.version, 40));
  if (m.publisher) TRY(check_one_line("publisher", *m.publisher, 100));
  // Unlike the name, the description is not held to one line; its length alone is bounded.
  if (m.description && utf8_char_count(*m.description) > 1000) return refuse("the description is longer than 1000 characters");
  const auto& c = m.contributes;
  // Tested before the loops, so the total also bounds how many files they look up.
  if (c.commands.size() + c.views.size() + c.panes.size() > kMaxContributions) {
    return refuse("a plugin contributes at most " + std::to_string(kMaxContributions) + " commands, views and panes");
  }
  if (m.icon) TRY(check_plugin_file(folder, "the icon", *m.icon));

  const std::string prefix = m.id + ".";
  // Both id sets are complete before the first command is checked, so an action is tested against
  // the ids of commands further down the list too. A repeated id merges silently here and is
  // caught by `keys` below.
  std::unordered_set<std::string> pane_ids;
  for (const auto& pane : c.panes) pane_ids.insert(pane.id);
  std::unordered_set<std::string> command_ids;
  for (const auto& command : c.commands) command_ids.insert(command.id);
  // One set serves all three kinds. The kind in front keeps them apart, so a pane and a view may
  // both be called "main" while two panes may not.
  std::unordered_set<std::string> keys;

  for (const auto& pane : c.panes) {
    // insert reports false in `second` when the key is already there, which is how a repeat is
    // found.
    if (!is_contribution_id(pane.id) || !keys.insert("pane:" + pane.id).second) {
      return refuse("pane id " + quoted_text(pane.id) + " is invalid or used twice");
    }
    TRY(check_one_line("a pane title", pane.title, 100));
    TRY(check_plugin_file(folder, "the pane page", pane.html));
  }
  for (const auto& command : c.commands) {
    if (!is_command_id(command.id, prefix) || !keys.insert("command:" + command.id).second) {
      return refuse("command id " + quoted_text(command.id) + " must start with \"" + prefix + "\" and appear once");
    }
    TRY(check_one_line("a command title", command.title, 100));
    if (command.category) TRY(check_one_line("a command category", *command.category, 60));
    if (command.keybinding && utf8_char_count(*command.keybinding) > 60) return refuse("a keybinding is at most 60 characters");
    TRY(check_action(command.action, prefix, pane_ids, command_ids));
  }
  for (const auto& view : c.views) {
    if (!is_contribution_id(view.id) || !keys.insert("view:" + view.id).second) {
      return refuse("view id " + quoted_text(view.id) + " is invalid or used twice");
    }
    TRY(check_one_line("a view title", view.title, 60));
    if (view.icon) TRY(check_plugin_file(folder, "the view icon", *view.icon));
    if (view.items.size() > kMaxViewItems) return refuse("a view has at most 200 items");
    for (const auto& item : view.items) {
      TRY(check_one_line("a view item label", item.label, 100));
      // Tested as text and not looked up in `command_ids`, so an item may name a command this
      // manifest does not declare.
      TRY(check_one_line("a view item command", item.command, 200));
    }
  }
  // Just the form of the path is tested; the folder need not exist for the manifest to pass.
  if (c.skills) TRY(check_relative_path(*c.skills));
  return {};
}

}  // namespace

Result<Manifest> read_manifest(const std::filesystem::path& folder) {
  const auto path = folder / kManifestFile;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return fail(CommandError::not_found(folder.string() + " has no " + std::string(kManifestFile)));
  }
  // Refuses by the reported size before opening. The bounded read below applies the limit again to
  // the actual bytes, as the file can grow in between.
  if (static_cast<std::uintmax_t>(info.st_size) > kManifestMaxBytes) {
    return refuse(std::string(kManifestFile) + " is larger than " + std::to_string(kManifestMaxBytes) + " bytes");
  }
  auto bytes = read_file_bounded(path, kManifestMaxBytes);
  if (!bytes) {
    // A file that grew after the stat gets the same message as one that was too large from the
    // start.
    if (bytes.error() == std::errc::file_too_large) {
      return refuse(std::string(kManifestFile) + " is larger than " + std::to_string(kManifestMaxBytes) + " bytes");
    }
    return fail(CommandError::io(bytes.error()));
  }
  // Bad encoding is an Io error, while valid UTF-8 with faulty JSON is invalid input.
  if (!is_valid_utf8(*bytes)) {
    return fail(CommandError::io(std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8"));
  }
  // A view into `bytes`, which must stay alive until parsing is done.
  std::string_view text = without_leading_boms(*bytes);
  auto manifest = parse_manifest_records(text);
  if (!manifest) return refuse(std::string(kManifestFile) + ": " + manifest.error());
  TRY(check_records(folder, *manifest));
  return std::move(*manifest);
}

void to_json(nlohmann::ordered_json& out, const Manifest& m) {
  // Made an array up front: a default-constructed value would be written as null for a plugin
  // without commands. The views, items and panes follow the same rule.
  auto commands = nlohmann::ordered_json::array();
  for (const auto& command : m.contributes.commands) {
    // nlohmann turns a braced list of pairs that start with a string into an object, so this
    // appends one object per command.
    commands.push_back({{"id", command.id},
                        {"title", command.title},
                        {"category", or_null(command.category)},
                        {"keybinding", or_null(command.keybinding)},
                        {"action", command.action}});
  }
  auto views = nlohmann::ordered_json::array();
  for (const auto& view : m.contributes.views) {
    auto items = nlohmann::ordered_json::array();
    for (const auto& item : view.items) {
      items.push_back({{"label", item.label}, {"description", or_null(item.description)}, {"command", item.command}});
    }
    views.push_back({{"id", view.id},
                     {"title", view.title},
                     {"icon", or_null(view.icon)},
                     {"items", std::move(items)},
                     {"description", or_null(view.description)}});
  }
  auto panes = nlohmann::ordered_json::array();
  for (const auto& pane : m.contributes.panes) panes.push_back({{"id", pane.id}, {"title", pane.title}, {"html", pane.html}});
  nlohmann::ordered_json contributes = nlohmann::ordered_json::object();
  contributes["commands"] = std::move(commands);
  contributes["views"] = std::move(views);
  contributes["panes"] = std::move(panes);
  contributes["skills"] = or_null(m.contributes.skills);
  // ordered_json keeps insertion order, so the order of these assignments is the order in the
  // output.
  out = nlohmann::ordered_json::object();
  out["id"] = m.id;
  out["name"] = m.name;
  out["version"] = m.version;
  out["publisher"] = or_null(m.publisher);
  out["description"] = or_null(m.description);
  out["icon"] = or_null(m.icon);
  out["contributes"] = std::move(contributes);
}

}  // namespace zuvo::plugins
