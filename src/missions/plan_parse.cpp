/*
 * Finds the JSON in a reply that may also hold prose, and maps it leniently to planned tasks.
 * plan_parse tries fenced blocks first and searches by brackets only when no block parses to an
 * array or object. Each element's fields are then looked up under several alternative names, and
 * the raw result goes to plan_validate, which does the cleaning. The helpers therefore pass on
 * untrimmed or empty pieces without complaint.
 */
#include "missions/plan_parse.hpp"

#include <optional>

#include "common/json_depth.hpp"
#include "common/unicode_text.hpp"
#include "missions/plan_checks.hpp"

namespace zuvo::missions {

namespace {

using nlohmann::json;

constexpr std::string_view kFence = "```";

std::optional<json> parse_one(std::string_view text) {
  auto value = json_parse_bounded(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The texts of the closed fenced blocks, in reply order. A block's text starts after the line
// feed that ends its fence line; a language tag there does not matter.
std::vector<std::string_view> fenced_blocks(std::string_view reply) {
  // The blocks are views into `reply`, which must outlive them.
  std::vector<std::string_view> blocks;
  std::size_t at = 0;
  for (;;) {
    auto open = reply.find(kFence, at);
    if (open == std::string_view::npos) break;
    std::size_t start = open + kFence.size();
    if (auto line_feed = reply.find('\n', start); line_feed != std::string_view::npos) start = line_feed + 1;
    auto close = reply.find(kFence, start);
    // A fence that is never closed yields no block; the blocks found before it still count.
    if (close == std::string_view::npos) break;
    blocks.push_back(reply.substr(start, close - start));
    at = close + kFence.size();
  }
  return blocks;
}

std::optional<json> from_blocks(std::string_view reply) {
  auto blocks = fenced_blocks(reply);
  // Walks from the last block back, skipping those that do not parse and those that hold a bare
  // number, string or the like.
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    auto value = parse_one(trimmed_text(*block));
    if (value && (value->is_array() || value->is_object())) return value;
  }
  return std::nullopt;
}

std::optional<json> between(std::string_view reply, char open, char close) {
  auto first = reply.find(open);
  auto last = reply.rfind(close);
  // The order test refuses text such as "] then [", where the last closing bracket comes before
  // the first opening one.
  if (first == std::string_view::npos || last == std::string_view::npos || last <= first) return std::nullopt;
  return parse_one(reply.substr(first, last - first + 1));
}

std::optional<json> from_brackets(std::string_view reply) {
  auto square = reply.find('[');
  auto brace = reply.find('{');
  // The bracket that comes first is taken as the outer one. For `{"tasks":[1]}` that is the brace,
  // so the whole object is read and not just its inner list; for `[{"id":1}]` it is the square
  // one. The other kind is tried only if the first does not parse.
  bool braces_first = brace != std::string_view::npos && (square == std::string_view::npos || brace < square);
  if (braces_first) {
    if (auto value = between(reply, '{', '}')) return value;
    return between(reply, '[', ']');
  }
  if (auto value = between(reply, '[', ']')) return value;
  return between(reply, '{', '}');
}

// Presence decides, not usefulness: a name holding null still hides the later names. The result
// points into `task` and is valid only as long as that is.
const json* first_present(const json& task, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    auto found = task.find(std::string(name));
    if (found != task.end()) return &*found;
  }
  return nullptr;
}

}  // namespace

std::string plan_text_field(const json& task, std::initializer_list<std::string_view> names) {
  const json* value = first_present(task, names);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::vector<std::string> plan_text_list(const json* value) {
  std::vector<std::string> out;
  if (!value) return out;
  if (value->is_string()) {
    std::string_view text = value->get_ref<const std::string&>();
    for (;;) {
      auto comma = text.find(',');
      // "a, b" gives "a" and " b", and an empty string gives one empty entry; plan_validate trims
      // the pieces and drops the empty ones. Without a comma, substr takes the whole rest.
      out.emplace_back(text.substr(0, comma));
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
  } else if (value->is_array()) {
    for (const auto& item : *value) {
      if (item.is_string()) {
        out.push_back(item.get<std::string>());
      } else if (item.is_number()) {
        // Numbers become their JSON text, so a dependency given as 1 matches a task whose id is
        // the number 1 or the string "1".
        out.push_back(item.dump());
      }
    }
  }
  return out;
}

Result<std::vector<PlannedTask>> plan_parse(std::string_view reply) {
  // A block holding an array or object settles the choice even if it turns out to be no plan: an
  // object without "tasks" is then refused, with no bracket search after it.
  auto chosen = from_blocks(reply);
  if (!chosen) chosen = from_brackets(reply);
  if (!chosen) return fail(CommandError::invalid_input("the planner's reply holds no JSON plan"));
  const json* list = nullptr;
  if (chosen->is_array()) {
    list = &*chosen;
  } else if (chosen->is_object()) {
    auto tasks = chosen->find("tasks");
    if (tasks == chosen->end() || !tasks->is_array()) {
      return fail(CommandError::invalid_input("the plan has no \"tasks\" list"));
    }
    list = &*tasks;
  } else {
    return fail(CommandError::invalid_input("the planner's reply holds no JSON plan"));
  }
  std::vector<PlannedTask> plan;
  std::size_t n = 0;
  for (const auto& element : *list) {
    ++n;
    if (!element.is_object()) {
      return fail(CommandError::invalid_input("task " + std::to_string(n) + " of the plan is not an object"));
    }
    PlannedTask task;
    const json* key = first_present(element, {"id", "key"});
    if (key && key->is_string()) {
      task.key = key->get<std::string>();
    } else if (key && key->is_number()) {
      task.key = key->dump();
    } else {
      // The same numbering as in plan_validate, which names a task whose given key cleans to
      // nothing: the third element is "t3" either way.
      task.key = "t" + std::to_string(n);
    }
    task.title = plan_text_field(element, {"title", "name"});
    task.detail = plan_text_field(element, {"detail", "description", "details", "instructions"});
    task.scope = plan_text_list(first_present(element, {"scope", "files", "paths"}));
    task.depends_on = plan_text_list(first_present(element, {"dependsOn", "depends_on", "dependencies", "deps"}));
    plan.push_back(std::move(task));
  }
  return plan_validate(std::move(plan));
}

}  // namespace zuvo::missions
