import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { buildAddOns, serverAddOn } from "../../src/extensions/addOn";
import { addOnMenu } from "../../src/extensions/addOnMenu";
import { filterAddOns } from "../../src/extensions/addOnList";
import { languageServerAddOns, setLanguageServerSource, type LiveServer } from "../../src/extensions/languageServers";
import { serverStatusText, ServerDetailsPane } from "../../src/extensions/ServerDetails";
import type { LspServer } from "../../src/ipc/types";
import type { MenuItem } from "../../src/ui/contextMenu";

// Language servers as rows of the Extensions view, their menu and their details.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const server = (id: string, languages: string[], command: string | null, installHint = ""): LspServer => ({ id, name: `${id} server`, languages, command, args: [], installHint });
const live = (change: Partial<LiveServer> = {}): LiveServer => ({ state: "running", message: null, startupMs: 412, serverInfo: { name: "tsls", version: "5.3.0 (built)" }, capabilities: [], hasOutput: true, ...change });
const labels = (items: MenuItem[]) => items.map((i) => (i === "separator" ? "—" : `${i.label}${i.disabled ? " (off)" : ""}`));

afterEach(() => {
  languageServerAddOns.set({ list: [], live: {} });
  setLanguageServerSource(null);
});

describe("a language server's row", () => {
  it.each([
    ["a found program, without its ending", server("typescript", ["typescript", "javascript", "typescriptreact"], "/opt/bin/typescript-language-server.cmd"), "typescript-language-server", "Completion, diagnostics and navigation for TypeScript, JavaScript and typescriptreact"],
    ["no program, a known server", server("cpp", ["c", "cpp", "c"], null, "apt install clangd"), "LLVM (clangd)", "Completion, diagnostics and navigation for C and C++"],
    ["no program, an unknown server", server("zig", ["zig"], null), "zig", "Completion, diagnostics and navigation for zig"],
  ])("%s", (_name, s, publisher, description) => {
    const row = serverAddOn(s, undefined);
    expect(row).toMatchObject({ id: `lsp:${s.id}`, kind: "language", publisher, description, installed: s.command !== null, version: null, startupMs: null });
  });

  it("takes its version and start time from the running server, its install command from a plain hint", () => {
    const row = serverAddOn(server("python", ["python"], null, "pip install python-lsp-server  (or pyright)"), live());
    expect(row).toMatchObject({ version: "5.3.0", startupMs: 412, installCommand: "pip install python-lsp-server" });
    expect(serverAddOn(server("go", ["go"], null, "sudo apt install gopls"), undefined).installCommand).toBeNull();
  });

  it("sorts among the other add-ons and answers the @languages and not-installed filters", () => {
    const rows = buildAddOns(null, [], { list: [server("rust", ["rust"], null), server("bash", ["shellscript"], "/usr/bin/bash-language-server")], live: {} });
    expect(rows.map((r) => r.id)).toEqual(["lsp:bash", "lsp:rust", "theme:zuvo"]);
    expect(filterAddOns(rows, "@languages @installed", []).shown.map((r) => r.id)).toEqual(["lsp:bash"]);
  });
});

describe("a language server's menu", () => {
  it.each([
    ["running", live(), false, ["Disable", "—", "Restart Language Server", "Show Output", "Language Server Settings", "—", "Copy Path"]],
    ["disabled", live({ state: "disabled", hasOutput: false }), true, ["Enable", "—", "Restart Language Server (off)", "Show Output (off)", "Language Server Settings", "—", "Copy Path"]],
    ["not started yet", live({ state: "idle", hasOutput: false }), false, ["Disable", "—", "Restart Language Server (off)", "Show Output (off)", "Language Server Settings", "—", "Copy Path"]],
    ["failed", live({ state: "failed" }), false, ["Disable", "—", "Restart Language Server", "Show Output", "Language Server Settings", "—", "Copy Path"]],
  ] as const)("%s", (_name, state, disabled, expected) => {
    const s = server("typescript", ["typescript"], "/usr/bin/tsls");
    languageServerAddOns.set({ list: [s], live: { typescript: state } });
    expect(labels(addOnMenu(serverAddOn(s, state), disabled))).toEqual(expected);
  });

  it("restarts and shows output through what the workbench handed in", () => {
    const asked: string[] = [];
    let push: (l: Record<string, LiveServer>) => void = () => undefined;
    setLanguageServerSource({ actions: { restart: (id) => asked.push(`restart ${id}`), showOutput: (id) => asked.push(`output ${id}`) }, subscribe: (l) => (push = l) });
    const s = server("typescript", ["typescript"], "/usr/bin/tsls");
    languageServerAddOns.set((v) => ({ ...v, list: [s] }));
    push({ typescript: live() });
    const menu = addOnMenu(serverAddOn(s, languageServerAddOns.get().live.typescript), false);
    for (const label of ["Restart Language Server", "Show Output"]) (menu.find((i) => i !== "separator" && i.label === label) as { run: () => void }).run();
    expect(asked).toEqual(["restart typescript", "output typescript"]);
  });
});

describe("a language server's details", () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  const features = () => {
    const tab = [...host.querySelectorAll("button[role=tab]")].find((b) => b.textContent === "Features") as HTMLButtonElement;
    act(() => tab.click());
    return host.querySelector(".zv-ext-details-main")!.textContent;
  };

  it("lists what the server announced, by name and in order, and says when it has not started", () => {
    const s = server("typescript", ["typescript"], "/usr/bin/tsls");
    languageServerAddOns.set({ list: [s], live: { typescript: live({ capabilities: ["renameProvider", "hoverProvider", "textDocumentSync", "completionProvider"] }) } });
    act(() => root.render(<ServerDetailsPane id="p1" type="extension" title="" params={{ id: "lsp:typescript" }} />));
    expect(host.textContent).toContain("412ms");
    expect(host.textContent).toContain("Running");
    expect(features()).toBe("DetailsFeaturesWhat the server announced when it started in this session:CompletionHoverRename symbol");

    act(() => languageServerAddOns.set((v) => ({ ...v, live: { typescript: live({ state: "idle", startupMs: null, capabilities: [] }) } })));
    expect(host.querySelector(".zv-ext-details-main")!.textContent).toContain("The server lists its features when it starts; open a file of its language in a trusted folder.");
  });

  it.each([
    [undefined, false, "Starts when a folder is open and a file of its language is opened"],
    [live({ state: "failed", message: "" }), false, "Failed: no reason given"],
    [live({ state: "disabled", message: "Restricted Mode: language servers start only in a trusted folder (Workspace: Manage Trust)." }), false, "Restricted Mode: language servers start only in a trusted folder (Workspace: Manage Trust)."],
    [live(), true, "Disabled in Extensions"],
  ])("status %#", (state, disabled, text) => {
    expect(serverStatusText(state, disabled)).toBe(text);
  });
});
