import type { McpServer, SecretEntry, ServerInput, Transport } from "../ipc/mcpTypes";

// The configuration form of a server: its fields, its value lists (environment and headers, kept
// in the keyring and never shown) and the checks before `mcp_server_save`.

export interface SecretRow {
  key: number;
  name: string;
  value: string;
  /** The name a value is stored under; the row keeps that value while its name is unchanged and its value empty. */
  storedName: string | null;
}

export interface ConfigDraft {
  id: string | null;
  name: string;
  transport: Transport;
  command: string;
  argsText: string;
  cwd: string;
  url: string;
  env: SecretRow[];
  headers: SecretRow[];
  timeoutText: string;
}

let rowKey = 0;

export function newRow(): SecretRow {
  rowKey += 1;
  return { key: rowKey, name: "", value: "", storedName: null };
}

function storedRows(names: readonly string[]): SecretRow[] {
  return names.map((name) => ({ ...newRow(), name, storedName: name }));
}

export function draftOf(server: McpServer | null): ConfigDraft {
  if (!server) {
    return { id: null, name: "", transport: "stdio", command: "", argsText: "", cwd: "", url: "", env: [], headers: [], timeoutText: "60" };
  }
  return {
    id: server.id,
    name: server.name,
    transport: server.transport,
    command: server.command ?? "",
    argsText: server.args.join("\n"),
    cwd: server.cwd ?? "",
    url: server.url ?? "",
    env: storedRows(server.envNames),
    headers: storedRows(server.headerNames),
    timeoutText: String(server.timeoutMs / 1000),
  };
}

export function isStored(row: SecretRow): boolean {
  return row.storedName !== null && row.name === row.storedName;
}

function entriesOf(rows: readonly SecretRow[]): SecretEntry[] | string {
  const entries: SecretEntry[] = [];
  for (const row of rows) {
    const name = row.name.trim();
    if (name === "" && row.value === "") continue;
    if (name === "") return "Every value needs a name.";
    if (row.value === "") {
      if (!isStored(row)) return `Enter a value for ${name}.`;
      entries.push({ name, value: null });
    } else {
      entries.push({ name, value: row.value });
    }
  }
  return entries;
}

export type Built = { ok: true; input: ServerInput } | { ok: false; error: string };

/** The input record `mcp_server_save` takes, or the first complaint about the form. */
export function buildInput(draft: ConfigDraft): Built {
  const stdio = draft.transport === "stdio";
  const secrets = entriesOf(stdio ? draft.env : draft.headers);
  if (typeof secrets === "string") return { ok: false, error: secrets };
  const seconds = Number(draft.timeoutText.trim());
  if (draft.timeoutText.trim() === "" || !Number.isFinite(seconds) || seconds < 1) {
    return { ok: false, error: "The timeout is a number of seconds, at least 1." };
  }
  const cwd = draft.cwd.trim();
  return {
    ok: true,
    input: {
      id: draft.id,
      name: draft.name.trim(),
      transport: draft.transport,
      command: stdio ? draft.command.trim() : null,
      args: stdio ? draft.argsText.split("\n").map((a) => a.trim()).filter((a) => a !== "") : [],
      cwd: stdio && cwd !== "" ? cwd : null,
      url: stdio ? null : draft.url.trim(),
      env: stdio ? secrets : [],
      headers: stdio ? [] : secrets,
      timeoutMs: Math.round(seconds * 1000),
      enabled: null,
    },
  };
}
