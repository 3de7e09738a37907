import { addHostService } from "../exthost/install";
import { enabledDescriptions } from "../exthost/hostInputs";
import { vsixStore } from "../services/extensions/vsixStore";
import { extensionsStore } from "../settings/prefs";
import { catalogFromManifests, setContributedMatchers } from "../tasks/contributedMatchers";
import { setContributedTaskTypes } from "../tasks/extensionTasks";
import { bridgeTaskHost } from "../tasks/taskHostBridge";

// Tasks meet the extension host here: the task types of the enabled extensions, and the host's
// tasks and terminals while it runs; their problem matchers and patterns follow enable and disable.
export function connectTasksToHost(): void {
  setContributedTaskTypes(() =>
    enabledDescriptions().flatMap((d) => {
      const list = (d.manifest as { contributes?: { taskDefinitions?: unknown } })?.contributes?.taskDefinitions;
      return (Array.isArray(list) ? list : []).filter((t) => typeof t?.type === "string").map((t) => ({ type: String(t.type), extensionId: d.id }));
    }),
  );
  addHostService((rpc) => bridgeTaskHost(rpc));
  const followMatchers = () => {
    const { matchers, patterns } = catalogFromManifests(enabledDescriptions().map((d) => d.manifest));
    setContributedMatchers(matchers, patterns);
  };
  vsixStore.subscribe(followMatchers);
  extensionsStore.subscribe(followMatchers);
  followMatchers();
}
