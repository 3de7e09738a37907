import { ListChecks } from "lucide-react";
import { commands } from "../commands/registry";
import { useTasks } from "./runsStore";

/** While tasks run: how many, opening Show Running Tasks. */
export function TasksStatusItem() {
  const count = useTasks((s) => s.runs.filter((r) => r.endedMs === null).length);
  if (count === 0) return null;
  return (
    <button type="button" className="zv-status-item" title="Running tasks — Show Running Tasks" data-status="tasks"
      onClick={() => void commands.runById("workbench.action.tasks.showTasks")}>
      <ListChecks size={13} /> {count === 1 ? "1 task running" : `${count} tasks running`}
    </button>
  );
}
