import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { LspServer } from "../../src/ipc/types";
import { DISABLED_MESSAGE, languageServers, reset, restart, RESTRICTED_MESSAGE, serverForLanguage, setServerDisabled, setServersHost, stopAll, type ServersHost } from "../../src/languages/serverStore";
import { serverMenu, serverTooltip } from "../../src/languages/serverMenu";
import { cpp, FakeServer, fakeHost, settle } from "./fakes";

// The store over a fake back end: which servers start for which documents, and what it shows when
// they cannot.

const ROOT = "/w/proj";
const python: LspServer = { id: "python", name: "Python", languages: ["python"], command: "/usr/bin/pylsp", args: [], installHint: "pip install python-lsp-server" };
const rust: LspServer = { id: "rust", name: "Rust (rust-analyzer)", languages: ["rust"], command: null, args: [], installHint: "rustup component add rust-analyzer" };

function setup(options: { enabled?: boolean; trusted?: boolean; disabled?: string[]; list?: () => Promise<LspServer[]> } = {}) {
  const server = new FakeServer();
  const env = fakeHost(server);
  const logs: string[] = [];
  const host: ServersHost = {
    ...env.host,
    servers: options.list ?? (async () => [cpp, python, rust]),
    enabled: () => options.enabled ?? true,
    trusted: async () => options.trusted ?? true,
    disabled: (id) => (options.disabled ?? []).includes(id),
    log: (channel, _name, line) => logs.push(`${channel}: ${line}`),
  };
  setServersHost(host);
  return { server, logs, ...env };
}

const states = () => Object.fromEntries(Object.values(languageServers.get().servers).map((e) => [e.server.id, [e.state, e.message]]));

beforeEach(() => languageServers.set({ root: null, servers: {} }));
afterEach(async () => {
  await stopAll();
  setServersHost(null);
});

describe("which servers may start", () => {
  it.each([
    ["enabled and trusted", {}, { cpp: ["idle", null], python: ["idle", null], rust: ["missing", rust.installHint] }],
    ["switched off", { enabled: false }, { cpp: ["disabled", null], python: ["disabled", null], rust: ["disabled", null] }],
    ["untrusted", { trusted: false }, { cpp: ["disabled", RESTRICTED_MESSAGE], python: ["disabled", RESTRICTED_MESSAGE], rust: ["disabled", RESTRICTED_MESSAGE] }],
    ["disabled in Extensions", { disabled: ["cpp"] }, { cpp: ["disabled", DISABLED_MESSAGE], python: ["idle", null], rust: ["missing", rust.installHint] }],
  ])("%s", async (_name, options, expected) => {
    const { server, documents } = setup(options);
    await reset(ROOT);
    documents.open(`${ROOT}/a.py`, "python", "");
    await settle();
    expect(states()).toMatchObject({ ...expected, ...(expected.python[0] === "idle" ? { python: ["running", null] } : {}) });
    expect(server.sessions).toHaveLength(expected.python[0] === "idle" ? 1 : 0);
  });

  it("starts a server once for the first document of its language inside the root, and reuses it", async () => {
    const { server, documents } = setup();
    documents.open(`${ROOT}/a.c`, "c", "");
    await reset(ROOT);
    documents.open(`${ROOT}/b.cpp`, "cpp", "");
    documents.open("/elsewhere/c.py", "python", "");
    await settle();
    expect(server.sessions).toEqual([1]);
    expect(states().cpp[0]).toBe("running");
    expect(states().python[0]).toBe("idle");
    expect(server.of("textDocument/didOpen").map((p) => p.textDocument.uri)).toEqual(["file:///w/proj/a.c", "file:///w/proj/b.cpp"]);
    const entry = languageServers.get().servers.cpp;
    expect(entry.serverInfo?.name).toBe("clangd");
    expect(entry.capabilities).toEqual(["textDocumentSync"]);
    expect(entry.startupMs).toBeGreaterThanOrEqual(0);
  });

  it("writes a listing failure into its own channel and starts nothing", async () => {
    const { logs, server } = setup({ list: async () => Promise.reject({ kind: "Internal", message: "background task failed: x" }) });
    await reset(ROOT);
    expect(logs).toEqual(["zuvo: could not list language servers: background task failed: x"]);
    expect(server.sessions).toEqual([]);
  });
});

describe("a server's life", () => {
  it("an exit shows as failed with its code; Restart starts a new session", async () => {
    const { server, documents } = setup();
    await reset(ROOT);
    documents.open(`${ROOT}/a.c`, "c", "");
    await settle();
    server.exit(1);
    expect(states().cpp).toEqual(["failed", "exited with code 1"]);
    await restart("cpp");
    await settle();
    expect(states().cpp).toEqual(["running", null]);
    expect(server.sessions).toEqual([1, 2]);
  });

  it("disabling stops the server; enabling makes it idle and offers the open documents again", async () => {
    const { server, documents } = setup();
    await reset(ROOT);
    documents.open(`${ROOT}/a.c`, "c", "");
    await settle();
    await setServerDisabled("cpp", true);
    expect(states().cpp).toEqual(["disabled", DISABLED_MESSAGE]);
    expect(server.stopped).toEqual([1]);
    await setServerDisabled("cpp", false);
    await settle();
    expect(states().cpp).toEqual(["running", null]);
    expect(server.sessions).toEqual([1, 2]);
  });

  it("a new root stops the old root's servers", async () => {
    const { server, documents } = setup();
    await reset(ROOT);
    documents.open(`${ROOT}/a.c`, "c", "");
    await settle();
    await reset(null);
    expect(server.stopped).toEqual([1]);
    expect(languageServers.get()).toEqual({ root: null, servers: {} });
  });
});

describe("the status bar item", () => {
  it("finds the first server of a language and offers Restart, Show Output, and the install command when missing", async () => {
    setup();
    await reset(ROOT);
    const servers = languageServers.get().servers;
    expect(serverForLanguage(servers, "cpp")?.server.id).toBe("cpp");
    expect(serverForLanguage(servers, "markdown")).toBeNull();
    const ran: string[] = [];
    const actions = { restart: (id: string) => ran.push(`restart ${id}`), showOutput: (id: string) => ran.push(`output ${id}`), copyInstallCommand: (hint: string) => ran.push(`copy ${hint}`) };
    const missing = serverMenu(servers.rust, actions);
    expect(missing.map((i) => (i === "separator" ? i : [i.label, i.disabled ?? false]))).toEqual([["Restart Rust (rust-analyzer)", true], ["Show Output", false], ["Copy Install Command", false]]);
    for (const item of missing) if (item !== "separator") item.run?.();
    expect(ran).toEqual(["restart rust", "output rust", "copy rustup component add rust-analyzer"]);
    expect(serverTooltip(servers.rust)).toBe("Rust (rust-analyzer): not installed\nrustup component add rust-analyzer");
    expect(serverMenu(servers.cpp, actions).map((i) => (i === "separator" ? i : i.label))).toEqual(["Restart C / C++ (clangd)", "Show Output"]);
  });
});
