/*
 * Normalises the fields of a plan and then checks the plan as a whole. plan_validate drives it: it
 * cleans task by task, collecting the keys, then checks that the dependencies exist, and last has
 * plan_cycle_check compute chain depths for the length limit. That order matters, since
 * dependencies can be compared with keys only after both went through plan_key_clean. Over-long
 * texts are cut and unusable scope entries dropped, while faults in keys, titles or dependencies
 * refuse the plan.
 */
#include "missions/plan_checks.hpp"

#include <algorithm>
#include <unordered_set>

#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::missions {

namespace {

using DepthMap = std::unordered_map<std::string, std::size_t>;
using Graph = std::unordered_map<std::string, const std::vector<std::string>*>;

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Depth-first walk that remembers finished keys in `depths`; `path` holds the keys still being
// walked, so meeting one of them again means a circle. With b depending on a, and c on both a and
// b, the depths are a 1, b 2 and c max(2, 3) = 3. A key that the graph lacks counts as depth 1.
Result<std::size_t> plan_chain_depth(const std::string& key, const Graph& graph, DepthMap& depths,
                                     std::vector<std::string>& path) {
  if (auto known = depths.find(key); known != depths.end()) return known->second;
  if (contains(path, key)) {
    return fail(CommandError::invalid_input("the plan's dependencies go round in a circle through " + key));
  }
  path.push_back(key);
  std::size_t depth = 1;
  if (auto task = graph.find(key); task != graph.end()) {
    for (const auto& dependency : *task->second) {
      auto below = plan_chain_depth(dependency, graph, depths, path);
      // An error leaves `path` unpopped, so the walk must not go on with the same `path` after a
      // failure.
      if (!below) return below;
      depth = std::max(depth, *below + 1);
    }
  }
  path.pop_back();
  // A key is recorded only once it has left `path`, so a task reached by two routes is answered
  // from `depths` and not taken for a circle.
  depths.emplace(key, depth);
  return depth;
}

}  // namespace

std::string truncate_chars(std::string_view text, std::size_t n) {
  auto chars = to_u32(text);
  if (chars.size() <= n) return std::string(text);
  // Without this, n - 1 below would wrap round to a huge size.
  if (n == 0) return {};
  // One place is given up for the ellipsis: "abcdef" with n = 4 becomes "abc…".
  chars.resize(n - 1);
  chars += U'\u2026';
  return to_utf8(chars);
}

std::string plan_key_clean(std::string_view text) {
  std::string lowered = unicode_lower(trimmed_text(text));
  std::string key;
  for (char c : lowered) {
    // The limit counts kept characters, not those read: "Fix Login #2" gives "fixlogin2", and the
    // dropped ones use up no room.
    if (key.size() == kPlanKeyMax) break;
    // Bytes of multi-byte characters are never ASCII, so only ASCII characters survive.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') key += c;
  }
  return key;
}

std::optional<std::string> scope_path_clean(std::string_view entry) {
  std::string path = trimmed_text(entry);
  // Separators are unified first, so the steps below need to know only "/": ".\src\" becomes
  // "./src/" and then "src".
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string_view view = path;
  while (view.starts_with("./")) view.remove_prefix(2);
  while (view.ends_with('/')) view.remove_suffix(1);
  if (view.empty() || view.front() == '/' || view.find(':') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    auto slash = view.find('/', start);
    // Whole segments are compared, so "a/../b" is refused but "a..b" passes.
    if (view.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..") {
      return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  auto chars = to_u32(view);
  if (chars.size() > kScopeEntryMax) return std::nullopt;
  if (std::any_of(chars.begin(), chars.end(), [](char32_t c) { return is_control(c); })) return std::nullopt;
  return std::string(view);
}

Result<DepthMap> plan_cycle_check(const std::vector<PlannedTask>& tasks) {
  Graph graph;
  // The graph points into `tasks` instead of copying the lists, so `tasks` must stay unchanged
  // while the graph is in use.
  for (const auto& task : tasks) graph[task.key] = &task.depends_on;
  DepthMap depths;
  std::vector<std::string> path;
  for (const auto& task : tasks) {
    if (auto depth = plan_chain_depth(task.key, graph, depths, path); !depth) return fail(std::move(depth.error()));
  }
  return depths;
}

Result<std::vector<PlannedTask>> plan_validate(std::vector<PlannedTask> plan) {
  if (plan.empty()) return fail(CommandError::invalid_input("the plan has no tasks"));
  if (plan.size() > kPlanTasksMax) {
    return fail(CommandError::invalid_input("the plan has " + std::to_string(plan.size()) +
                                            " tasks; a mission has at most " + std::to_string(kPlanTasksMax)));
  }
  std::vector<PlannedTask> cleaned;
  std::unordered_set<std::string> keys;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    auto& given = plan[i];
    PlannedTask task;
    task.key = plan_key_clean(given.key);
    // A made-up key goes through the same duplicate check as the others: if the first task is
    // called "t2" and the second has no usable key, the plan is refused.
    if (task.key.empty()) task.key = "t" + std::to_string(i + 1);
    if (!keys.insert(task.key).second) {
      return fail(CommandError::invalid_input("two tasks of the plan are called " + task.key));
    }
    task.title = truncate_chars(to_utf8(collapse_white_space(to_u32(given.title))), kPlanTitleMax);
    if (task.title.empty()) return fail(CommandError::invalid_input("task " + task.key + " has no title"));
    for (const auto& entry : given.scope) {
      if (task.scope.size() == kScopeEntriesMax) break;
      auto path = scope_path_clean(entry);
      if (path && !contains(task.scope, *path)) task.scope.push_back(std::move(*path));
    }
    for (const auto& entry : given.depends_on) {
      auto dependency = plan_key_clean(entry);
      if (!dependency.empty() && !contains(task.depends_on, dependency)) task.depends_on.push_back(std::move(dependency));
    }
    task.detail = truncate_chars(trimmed_text(given.detail), kPlanDetailMax);
    cleaned.push_back(std::move(task));
  }
  // This needs a second pass because a task may depend on one that comes later in the plan.
  for (const auto& task : cleaned) {
    for (const auto& dependency : task.depends_on) {
      if (dependency == task.key) return fail(CommandError::invalid_input("task " + task.key + " depends on itself"));
      if (!keys.contains(dependency)) {
        return fail(CommandError::invalid_input("task " + task.key + " depends on " + dependency +
                                                ", which is not in the plan"));
      }
    }
  }
  auto depths = plan_cycle_check(cleaned);
  if (!depths) return fail(std::move(depths.error()));
  // The deepest task in plan order, so the same plan always names the same task.
  const PlannedTask* deepest = nullptr;
  std::size_t greatest = 0;
  for (const auto& task : cleaned) {
    // at() finds every key, because plan_cycle_check walked each task of this same list.
    std::size_t depth = depths->at(task.key);
    if (depth > greatest) {
      greatest = depth;
      deepest = &task;
    }
  }
  if (greatest > kPlanChainMax) {
    return fail(CommandError::invalid_input("task " + deepest->key + " ends a chain of " + std::to_string(greatest) +
                                            " tasks; chains have at most " + std::to_string(kPlanChainMax)));
  }
  return cleaned;
}

}  // namespace zuvo::missions
