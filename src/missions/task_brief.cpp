/*
 * Builds the text of a worker's first message from the objective, its task, the plan and two
 * optional strings, and looks up a plan entry by key. One pass over the plan splits the other
 * tasks into those whose work is already here and those that belong to others. The message is then
 * appended piece by piece in reading order, so an optional part that is absent leaves no gap.
 */
#include "missions/task_brief.hpp"

#include <algorithm>

#include "common/unicode_text.hpp"

namespace zuvo::missions {

namespace {

std::string task_line(const PlannedTask& task) { return "- " + task.key + ": " + task.title; }

// With no lines the heading is left out too, so a task without dependencies gets no empty section.
void append_lines(std::string& out, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += heading;
  out += '\n';
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
}

}  // namespace

std::string task_brief(std::string_view objective, const PlannedTask& task, const std::vector<PlannedTask>& plan,
                       const std::optional<std::string>& verify_command,
                       const std::optional<std::string>& attempt_note) {
  // Looks at the task's own list alone: if C depends on B and B on A, the brief for C shows B as
  // present and A among the other tasks.
  auto depends_on = [&](const std::string& key) {
    return std::find(task.depends_on.begin(), task.depends_on.end(), key) != task.depends_on.end();
  };
  std::vector<std::string> dependency_lines;
  std::vector<std::string> other_lines;
  for (const auto& entry : plan) {
    if (depends_on(entry.key)) {
      dependency_lines.push_back(task_line(entry));
    } else if (entry.key != task.key) {
      other_lines.push_back(task_line(entry));
    }
  }
  std::string scope;
  for (const auto& path : task.scope) {
    if (!scope.empty()) scope += ", ";
    scope += path;
  }
  // A task that lists no paths still gets a full sentence; the paths "src/a" and "src/b" would
  // read "src/a, src/b".
  if (scope.empty()) scope = "not limited by the plan";

  std::string out = "[VANTOR task " + task.key +
                    "] You are one of the agents of a mission. This folder is your own git worktree; other agents "
                    "work on the other tasks in their own worktrees at the same time.\n";
  if (attempt_note) out += "This is a new attempt: " + *attempt_note + " What was done before is still in this worktree.\n";
  out += "\nMission objective:\n" + trimmed_text(objective) + "\n\nYour task: " + task.title + "\n";
  if (auto detail = trimmed_text(task.detail); !detail.empty()) out += detail + "\n";
  out += "\nFiles in your scope: " + scope +
         ". Change files outside it only when the task cannot be done otherwise, and say so.\n";
  append_lines(out, "This worktree already holds the work of:", dependency_lines);
  append_lines(out, "Other tasks of the mission (not yours, do not do them):", other_lines);
  // The pieces from here on end in a space, not a newline, so the closing instructions stay one
  // paragraph with or without the verify command.
  out += "\nYou may commit in this worktree; do not push, merge or switch branches. ";
  if (verify_command) {
    out += "When you are done, ZUVOFORGE runs `" + *verify_command + "` in this worktree and sends you any failure. ";
  }
  out +=
      "If what you change shows in a browser and you have ZUVOFORGE's browser tools (browser_navigate and the "
      "others), open it, use it and check the errors it reports before you finish. ";
  out += "Finish with a short report: what you changed, what you ran, and what is not verified.";
  return out;
}

Result<PlannedTask> plan_entry_for(const std::vector<PlannedTask>& plan, std::string_view key) {
  for (const auto& entry : plan) {
    if (entry.key == key) return entry;
  }
  return fail(CommandError::internal("the task is not in its plan"));
}

}  // namespace zuvo::missions
