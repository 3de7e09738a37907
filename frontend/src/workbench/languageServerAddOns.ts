import { setLanguageServerSource, type LiveServer } from "../extensions/languageServers";
import { showServerOutput } from "../languages/serverLog";
import { languageServers, restart } from "../languages/serverStore";
import { outputStore } from "../panes/output/outputStore";

// Hands the editor's language servers to the Extensions view: each one's state in this session,
// whether its output channel has lines, and restarting it.

export function handLanguageServersToExtensions(): void {
  let withOutput = new Set<string>();
  setLanguageServerSource({
    actions: { restart: (id) => void restart(id), showOutput: showServerOutput },
    subscribe: (listener) => {
      const publish = () => {
        const live: Record<string, LiveServer> = {};
        for (const [id, e] of Object.entries(languageServers.get().servers)) {
          live[id] = { state: e.state, message: e.message, startupMs: e.startupMs, serverInfo: e.serverInfo, capabilities: e.capabilities, hasOutput: withOutput.has(id) };
        }
        listener(live);
      };
      // Output lines arrive often; the view hears only when a channel gets its first.
      const outputChanged = () => {
        const next = new Set(Object.entries(outputStore.get().servers).filter(([, s]) => s.lines.length > 0).map(([id]) => id));
        if (next.size === withOutput.size && [...next].every((id) => withOutput.has(id))) return;
        withOutput = next;
        publish();
      };
      languageServers.subscribe(publish);
      outputStore.subscribe(outputChanged);
      outputChanged();
      publish();
    },
  });
}
