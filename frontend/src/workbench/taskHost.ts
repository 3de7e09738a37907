import { addHostService } from "../exthost/install";
import { enabledDescriptions } from "../exthost/hostInputs";
import { setContributedTaskTypes } from "../tasks/extensionTasks";
import { bridgeTaskHost } from "../tasks/taskHostBridge";

// Tasks meet the extension host here: the task types of the enabled extensions, and the host's
// tasks and terminals while it runs.
export function connectTasksToHost(): void {
  setContributedTaskTypes(() =>
    enabledDescriptions().flatMap((d) => {
      const list = (d.manifest as { contributes?: { taskDefinitions?: unknown } })?.contributes?.taskDefinitions;
      return (Array.isArray(list) ? list : []).filter((t) => typeof t?.type === "string").map((t) => ({ type: String(t.type), extensionId: d.id }));
    }),
  );
  addHostService((rpc) => bridgeTaskHost(rpc));
}
