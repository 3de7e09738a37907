import { createStore, useStore } from "../../store/store";

// Output channels of extensions (the extension host fills them) and of language servers; the first
// extension channel is always "Extension Host".

export const OUTPUT_TEXT_CAP = 1_500_000;

export interface OutputChannel {
  id: string;
  name: string;
  extensionId: string | null;
  log: boolean;
}

export interface ServerOutput {
  name: string;
  state: string;
  message: string | null;
  lines: string[];
}

export interface OutputState {
  channels: OutputChannel[];
  text: Readonly<Record<string, string>>;
  servers: Readonly<Record<string, ServerOutput>>;
}

export const outputStore = createStore<OutputState>({
  channels: [{ id: "exthost", name: "Extension Host", extensionId: null, log: true }],
  text: {},
  servers: {},
});

export function useOutput<S>(select: (s: OutputState) => S): S {
  return useStore(outputStore, select);
}

/** Appends to a channel, dropping the oldest text beyond the cap. */
export function appendOutput(id: string, text: string): void {
  outputStore.set((s) => {
    const joined = (s.text[id] ?? "") + text;
    return { ...s, text: { ...s.text, [id]: joined.length > OUTPUT_TEXT_CAP ? joined.slice(joined.length - OUTPUT_TEXT_CAP) : joined } };
  });
}

export function clearOutput(id: string): void {
  outputStore.set((s) => ({ ...s, text: { ...s.text, [id]: "" } }));
}

/** The channels in list order: servers with logs (else all servers), then extension channels. */
export function listedChannels(s: OutputState): { id: string; label: string; server: boolean }[] {
  const servers = Object.entries(s.servers);
  const withLogs = servers.filter(([, v]) => v.lines.length > 0);
  const shownServers = (withLogs.length > 0 ? withLogs : servers).map(([id, v]) => ({ id, label: v.name, server: true }));
  const [host, ...rest] = s.channels;
  const extensions = [host, ...[...rest].sort((a, b) => a.name.localeCompare(b.name))].filter(Boolean).map((c) => ({ id: c.id, label: c.name, server: false }));
  return [...shownServers, ...extensions];
}
