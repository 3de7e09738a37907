// The manifest's six records read from the strict JSON tree.
#include <array>

#include "plugins/json_fields.hpp"
#include "plugins/manifest.hpp"

namespace zuvo::plugins {

namespace {

// An entry's position is the `field` number in the matching reader's switch: "version" stands
// third and arrives as case 2. Reordering a table therefore means renumbering its switch, and the
// last entry is taken by `default`, so an entry added at the end needs a case for the one before
// it. Entries without a flag are optional, and the order is also that of the names in the
// unknown-field message.
constexpr std::array<FieldSpec, 7> kManifestFields{
    {{"id", true}, {"name", true}, {"version", true}, {"publisher"}, {"description"}, {"icon"}, {"contributes"}}};
// Nothing is required here, so an empty object is accepted and gives three empty lists and no
// skills.
constexpr std::array<FieldSpec, 4> kContributesFields{{{"commands"}, {"views"}, {"panes"}, {"skills"}}};
constexpr std::array<FieldSpec, 5> kRecordCommandFields{{{"id", true}, {"title", true}, {"category"}, {"keybinding"}, {"action", true}}};
constexpr std::array<FieldSpec, 5> kViewFields{{{"id", true}, {"title", true}, {"icon"}, {"items"}, {"description"}}};
constexpr std::array<FieldSpec, 3> kItemFields{{{"label", true}, {"description"}, {"command", true}}};
constexpr std::array<FieldSpec, 3> kRecordPaneFields{{{"id", true}, {"title", true}, {"html", true}}};

// Stores a read value or hands its fault on.
template <typename T, typename Value>
ReadResult store(T& target, std::expected<Value, std::string> value) {
  if (!value) return std::unexpected(std::move(value).error());
  // The target is assigned on success alone, so after a fault it keeps its earlier value.
  target = std::move(*value);
  return {};
}

// Reads the elements in order with `read_one` and stops at the first fault. Elements before it
// stay in `out`, which does not matter to callers because parse_manifest_records then drops the
// whole manifest.
template <typename T, typename ReadOne>
ReadResult read_list(const JsonNode& node, std::vector<T>& out, ReadOne&& read_one) {
  if (node.type != JsonNode::Type::Array) return type_fault(node, "a sequence");
  for (const auto& item : node.items) {
    // A fresh value for each element, so an optional field left out of one cannot inherit the text
    // of the element before.
    T value{};
    if (auto read = read_one(item, value); !read) return read;
    out.push_back(std::move(value));
  }
  return {};
}

// A null description reads as absent, but a null label or command is a type fault, because
// read_text accepts strings alone.
ReadResult read_item(const JsonNode& node, ViewItem& item) {
  return read_record(node, "struct ViewItem", kItemFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return store(item.label, read_text(value));
      case 1: return store(item.description, read_optional_text(value));
      default: return store(item.command, read_text(value));
    }
  });
}

ReadResult read_view(const JsonNode& node, ViewContribution& view) {
  return read_record(node, "struct ViewContribution", kViewFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return store(view.id, read_text(value));
      case 1: return store(view.title, read_text(value));
      case 2: return store(view.icon, read_optional_text(value));
      // Leaving "items" out gives an empty list, whereas an explicit null is refused by read_list
      // as not a sequence.
      case 3: return read_list(value, view.items, read_item);
      default: return store(view.description, read_optional_text(value));
    }
  });
}

ReadResult read_pane(const JsonNode& node, PaneContribution& pane) {
  return read_record(node, "struct PaneContribution", kRecordPaneFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return store(pane.id, read_text(value));
      case 1: return store(pane.title, read_text(value));
      default: return store(pane.html, read_text(value));
    }
  });
}

// Settles types and presence; whether the id carries the plugin's prefix or the action names a
// known pane is left to check_records, which has the whole manifest at hand.
ReadResult read_command(const JsonNode& node, CommandContribution& command) {
  return read_record(node, "struct CommandContribution", kRecordCommandFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return store(command.id, read_text(value));
      case 1: return store(command.title, read_text(value));
      case 2: return store(command.category, read_optional_text(value));
      case 3: return store(command.keybinding, read_optional_text(value));
      // The action is handed over as a node, since its own reader decides which shape it may have.
      default: return store(command.action, read_action(value));
    }
  });
}

// The lists nest from here through read_list into the record readers, and a fault deep inside
// comes back up unchanged, with the position it was given where it arose.
ReadResult read_contributes(const JsonNode& node, Contributes& contributes) {
  return read_record(node, "struct Contributes", kContributesFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return read_list(value, contributes.commands, read_command);
      case 1: return read_list(value, contributes.views, read_view);
      case 2: return read_list(value, contributes.panes, read_pane);
      default: return store(contributes.skills, read_optional_text(value));
    }
  });
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest_records(std::string_view text) {
  auto tree = parse_strict_json(text);
  if (!tree) return std::unexpected(tree.error());
  // Filled through the lambda's reference while read_record runs. Members that the text leaves out
  // keep their defaults, so a manifest without "contributes" has empty lists.
  Manifest manifest;
  auto read = read_record(*tree, "struct Manifest", kManifestFields, [&](std::size_t field, const JsonNode& value) -> ReadResult {
    switch (field) {
      case 0: return store(manifest.id, read_text(value));
      case 1: return store(manifest.name, read_text(value));
      case 2: return store(manifest.version, read_text(value));
      case 3: return store(manifest.publisher, read_optional_text(value));
      case 4: return store(manifest.description, read_optional_text(value));
      case 5: return store(manifest.icon, read_optional_text(value));
      default: return read_contributes(value, manifest.contributes);
    }
  });
  // A fault can leave the manifest partly filled, so the error is returned in its place.
  if (!read) return std::unexpected(read.error());
  return manifest;
}

}  // namespace zuvo::plugins
