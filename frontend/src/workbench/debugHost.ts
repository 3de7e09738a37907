import { bridgeDebugHost, contributedDebuggers } from "../debug/hostAdapters";
import { debugService, setAdapterSource, setDebuggerList } from "../debug/liveDebug";
import { addHostService } from "../exthost/install";
import { enabledDescriptions } from "../exthost/hostInputs";

// Debugging meets the extension host here: the debuggers of the enabled extensions, and the
// adapters of a running host.
export function connectDebugToHost(): void {
  const debuggers = () => contributedDebuggers(enabledDescriptions().map((d) => d.manifest));
  setDebuggerList(debuggers);
  addHostService((rpc) => bridgeDebugHost(rpc, debugService, debuggers, setAdapterSource));
}
