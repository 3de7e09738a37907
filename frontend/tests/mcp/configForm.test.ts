// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildInput, draftOf, newRow, type ConfigDraft } from "../../src/mcp/configForm";
import type { McpServer } from "../../src/ipc/mcpTypes";

const server: McpServer = {
  id: "files", name: "Files", transport: "http", command: null, args: [], cwd: null, url: "https://x.test/mcp",
  envNames: [], headerNames: ["Authorization", "X-Key"], timeoutMs: 30_000, enabled: true, status: "stopped", error: null, info: null, toolCount: 0,
};

const row = (name: string, value: string) => ({ ...newRow(), name, value });

function built(draft: ConfigDraft) {
  const result = buildInput(draft);
  if (!result.ok) throw new Error(result.error);
  return result.input;
}

describe("the configuration form", () => {
  it("sends a new stdio server with trimmed fields and only its environment", () => {
    const draft: ConfigDraft = {
      ...draftOf(null),
      name: "  Memory ",
      command: " node ",
      argsText: " server.js \n\n  --flag  \n",
      env: [row("MEMORY_FILE_PATH", "/tmp/m.json"), row("", "")],
      headers: [row("Authorization", "Bearer t")],
    };
    expect(built(draft)).toEqual({
      id: null, name: "Memory", transport: "stdio", command: "node", args: ["server.js", "--flag"], cwd: null, url: null,
      env: [{ name: "MEMORY_FILE_PATH", value: "/tmp/m.json" }], headers: [], timeoutMs: 60_000, enabled: null,
    });
  });

  it("keeps an untouched stored value, replaces a typed one and drops a removed or renamed one", () => {
    const draft = draftOf(server);
    expect(draft.timeoutText).toBe("30");
    expect(built(draft).headers).toEqual([{ name: "Authorization", value: null }, { name: "X-Key", value: null }]);
    const edited = { ...draft, headers: [{ ...draft.headers[0], value: "Bearer new" }] };
    expect(built(edited).headers).toEqual([{ name: "Authorization", value: "Bearer new" }]);
    // A stored row whose name is cleared and left empty is dropped with its value.
    const cleared = { ...draft, headers: [{ ...draft.headers[0], name: "" }, draft.headers[1]] };
    expect(built(cleared).headers).toEqual([{ name: "X-Key", value: null }]);
    // A renamed stored row has no value under its new name: it needs one.
    const renamed = { ...draft, headers: [{ ...draft.headers[0], name: "Auth" }] };
    expect(buildInput(renamed)).toEqual({ ok: false, error: "Enter a value for Auth." });
    // Switching to stdio sends no headers, so the back end deletes the stored ones.
    const switched = built({ ...draft, transport: "stdio", command: "node" });
    expect([switched.headers, switched.env, switched.url]).toEqual([[], [], null]);
  });

  it("refuses rows and timeouts it cannot send, with the form's own words", () => {
    const base = { ...draftOf(null), name: "X", command: "node" };
    const cases: [Partial<ConfigDraft>, string][] = [
      [{ env: [row("", "secret")] }, "Every value needs a name."],
      [{ env: [row("TOKEN", "")] }, "Enter a value for TOKEN."],
      [{ timeoutText: "0.5" }, "The timeout is a number of seconds, at least 1."],
      [{ timeoutText: "" }, "The timeout is a number of seconds, at least 1."],
      [{ timeoutText: "ten" }, "The timeout is a number of seconds, at least 1."],
    ];
    for (const [patch, error] of cases) expect(buildInput({ ...base, ...patch })).toEqual({ ok: false, error });
    expect(built({ ...base, timeoutText: "1.5" }).timeoutMs).toBe(1500);
  });
});
