import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { CommandRegistry } from "../../src/commands/registry";
import { problemsStore } from "../../src/documents/problems";
import { bridgeCommands, contributedCommand, reviveArgument } from "../../src/exthost/commandsBridge";
import { bridgeDiagnostics, type WireMarker } from "../../src/exthost/diagnostics";
import { extensionItemsStore, itemText, orderedItems } from "../../src/exthost/statusItems";
import { bridgeWindow, type WindowUi } from "../../src/exthost/windowBridge";
import { outputStore } from "../../src/panes/output/outputStore";
import { endpointPair, flush } from "./pair";

// The workbench's services as the host sees them: a host endpoint calls, the bridges answer.

let stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
});

describe("commands", () => {
  const manifests = [{ contributes: { commands: [{ command: "acme.hello", title: "Say Hello", category: "Acme" }, { command: "acme.loc", title: { value: "Localised" } }] } }];

  function setup() {
    const { workbench, host } = endpointPair();
    const registry = new CommandRegistry();
    stops.push(bridgeCommands(workbench, registry, (id) => contributedCommand(manifests, id)));
    return { workbench, host, registry };
  }

  it("adds an undeclared host command hidden and runs it in the host; a declared or workbench command is left as it is", async () => {
    const { host, registry } = setup();
    const declared = { id: "acme.hello", title: "Say Hello", run: () => "declared" };
    registry.register([declared, { id: "zuvo.own", title: "Own", run: () => "own" }]);
    const ran: unknown[][] = [];
    host.on("commands.execute", (id: string, args: unknown[]) => {
      ran.push([id, args]);
      return "ok";
    });
    for (const id of ["acme.hello", "acme.internal", "zuvo.own"]) host.notify("commands.register", id, null);
    await flush();
    expect(registry.get("acme.hello")).toBe(declared);
    expect(registry.get("acme.internal")).toMatchObject({ title: "acme.internal", hidden: true });
    expect(await registry.get("acme.internal")!.run(undefined, 1, "two")).toBe("ok");
    expect(ran).toEqual([["acme.internal", [1, "two"]]]);
    for (const id of ["acme.hello", "acme.internal", "zuvo.own"]) host.notify("commands.unregister", id);
    await flush();
    expect(registry.get("acme.internal")).toBeUndefined();
    expect(registry.get("acme.hello")).toBe(declared);
    expect(registry.get("zuvo.own")?.title).toBe("Own");
  });

  it("runs a workbench command for the host with URIs as paths, lists the commands, and refuses an unknown one", async () => {
    const { host, registry } = setup();
    const got: unknown[] = [];
    registry.register([{ id: "zuvo.open", title: "Open", run: (_t, ...args) => void got.push(...args) }]);
    await host.call("commands.execute", "zuvo.open", [{ $zuvo: "uri", value: "file:///w/a%20b.c" }, 3]);
    expect(got).toEqual(["/w/a b.c", 3]);
    expect(await host.call("commands.list")).toContain("zuvo.open");
    await expect(host.call("commands.execute", "zuvo.none", [])).rejects.toThrow("command 'zuvo.none' not found");
  });

  it("unregisters every host command when the connection's services stop", async () => {
    const { host, registry } = setup();
    host.notify("commands.register", "acme.internal", null);
    await flush();
    stops.pop()!();
    expect(registry.get("acme.internal")).toBeUndefined();
  });

  it.each<[unknown, unknown]>([
    [{ $zuvo: "uri", value: "file:///x/%E2%82%AC" }, "/x/€"],
    [{ $zuvo: "uri", value: "untitled:Untitled-1" }, "untitled:Untitled-1"],
    [{ $zuvo: "uri", value: "file:///bad%E2" }, "file:///bad%E2"],
    [[{ $zuvo: "uri", value: "file:///a" }, "s"], ["/a", "s"]],
    [{ plain: 1 }, { plain: 1 }],
  ])("revives %j as %j", (wire, value) => {
    expect(reviveArgument(wire)).toEqual(value);
  });
});

describe("window", () => {
  function setup() {
    const { workbench, host } = endpointPair();
    const seen = { messages: [] as unknown[], shown: [] as string[], progress: [] as string[], cancels: [] as (() => void)[] };
    let answer: number | null = null;
    const ui: WindowUi = {
      message: async (kind, text, actions, options) => {
        seen.messages.push({ kind, text, actions, ...options });
        return answer;
      },
      progress: (title, options) => {
        seen.progress.push(`start ${title} ${options.source ?? ""}`);
        if (options.cancel) seen.cancels.push(options.cancel);
        return { report: (inc, msg) => seen.progress.push(`report ${inc} ${msg}`), end: () => seen.progress.push(`end ${title}`) };
      },
      showOutput: (id) => seen.shown.push(id),
      extensionName: (id) => (id ? `Name of ${id}` : undefined),
    };
    stops.push(bridgeWindow(workbench, ui));
    return { host, seen, answer: (n: number | null) => (answer = n) };
  }

  beforeEach(() => outputStore.set({ channels: [{ id: "exthost", name: "Extension Host", extensionId: null, log: true }], text: {}, servers: {} }));

  it.each<[number, string]>([[0, "info"], [1, "warning"], [2, "error"], [7, "info"]])("shows a message of severity %d as %s and answers the pressed item", async (severity, kind) => {
    const { host, seen, answer } = setup();
    answer(1);
    const index = await host.call("window.showMessage", severity, "Hi", { modal: false, detail: "more" }, [{ title: "A" }, { title: "B" }], "acme.x");
    expect(index).toBe(1);
    expect(seen.messages).toEqual([{ kind, text: "Hi", actions: ["A", "B"], detail: "more", source: "Name of acme.x" }]);
  });

  it("keeps output channels: create, append, replace, show, dispose; the host's own channel cannot be taken", async () => {
    const { host, seen } = setup();
    await host.call("window.output.create", { id: "ext-1", name: "Acme", extensionId: "acme.x", log: false });
    await host.call("window.output.create", { id: "exthost", name: "Fake" });
    await host.call("window.output.append", "ext-1", "one\n");
    await host.call("window.output.append", "ext-1", "two\n");
    expect(outputStore.get().text["ext-1"]).toBe("one\ntwo\n");
    await host.call("window.output.replace", "ext-1", "fresh");
    await host.call("window.output.show", "ext-1");
    await host.call("window.output.append", "ext-9", "nobody's");
    expect(outputStore.get().text).toEqual({ "ext-1": "fresh" });
    expect(seen.shown).toEqual(["ext-1"]);
    expect(outputStore.get().channels.map((c) => c.name)).toEqual(["Extension Host", "Acme"]);
    await host.call("window.output.dispose", "ext-1");
    expect(outputStore.get().channels.map((c) => c.id)).toEqual(["exthost"]);
    expect(outputStore.get().text["ext-1"]).toBeUndefined();
  });

  it("shows progress, reports, cancels through the host and ends; stopping ends what is left", async () => {
    const { host, seen } = setup();
    const cancelled: number[] = [];
    host.on("progress.cancel", (id: number) => void cancelled.push(id));
    await host.call("window.progress.start", 4, { title: "Indexing", cancellable: true }, "acme.x");
    await host.call("window.progress.report", 4, { message: "half", increment: 50 });
    seen.cancels[0]();
    await flush();
    expect(cancelled).toEqual([4]);
    await host.call("window.progress.start", 5, { title: "Other", cancellable: false }, null);
    await host.call("window.progress.end", 4);
    stops.pop()!();
    expect(seen.progress).toEqual(["start Indexing Name of acme.x", "report 50 half", "start Other ", "end Indexing", "end Other"]);
    expect(seen.cancels).toHaveLength(1);
  });

  it("sets, replaces and removes status items, clears them all on stop, and orders them left first by priority", async () => {
    const { host } = setup();
    await host.call("window.statusBar.set", "s1", { text: "$(check) Ready", alignment: 1, priority: 1 });
    await host.call("window.statusBar.set", "s2", { text: "Right", alignment: 2, priority: 9 });
    await host.call("window.statusBar.set", "s3", { text: "First", alignment: 1, priority: 5 });
    await host.call("window.languageStatus.set", "l1", { text: "Lang" });
    expect(orderedItems(extensionItemsStore.get().status).map(([id]) => id)).toEqual(["s3", "s1", "s2"]);
    expect(itemText(extensionItemsStore.get().status.s1)).toBe("Ready");
    await host.call("window.statusBar.set", "s1", null);
    expect(Object.keys(extensionItemsStore.get().status)).toEqual(["s2", "s3"]);
    stops.pop()!();
    expect(extensionItemsStore.get()).toEqual({ status: {}, language: {} });
  });
});

describe("diagnostics", () => {
  const marker = (line: number, severity: number, message: string, source?: string): WireMarker => ({ startLineNumber: line, startColumn: 2, endLineNumber: line, endColumn: 5, severity, message, source });
  const listed = () => problemsStore.get().problems.map((p) => `${p.severity} ${p.path}:${p.line}:${p.column} ${p.message} (${p.source})`);

  function setup() {
    const { workbench, host } = endpointPair();
    const markers: string[] = [];
    stops.push(bridgeDiagnostics(workbench, (owner, path, list) => markers.push(`${owner} ${path} ${list.length}`)));
    return { host, markers };
  }

  it("lists each owner's diagnostics per file with severities, replaces a file's list, and ignores other schemes", async () => {
    const { host, markers } = setup();
    host.notify("diagnostics.change", "lint#3", [
      ["file:///w/a%20b.c", [marker(3, 8, "bad", "cc"), marker(1, 4, "meh"), marker(2, 2, "fyi"), marker(4, 1, "hint")]],
      ["untitled:Untitled-1", [marker(1, 8, "skipped")]],
    ]);
    host.notify("diagnostics.change", "other", [["file:///w/z.c", [marker(1, 8, "z")]]]);
    await flush();
    expect(listed()).toEqual([
      "error /w/a b.c:3:2 bad (cc)", "error /w/z.c:1:2 z (other)", "warning /w/a b.c:1:2 meh (lint)", "other /w/a b.c:2:2 fyi (lint)", "other /w/a b.c:4:2 hint (lint)",
    ]);
    host.notify("diagnostics.change", "lint#3", [["file:///w/a%20b.c", []]]);
    await flush();
    expect(listed()).toEqual(["error /w/z.c:1:2 z (other)"]);
    expect(markers).toEqual(["exthost:lint#3 /w/a b.c 4", "exthost:other /w/z.c 1", "exthost:lint#3 /w/a b.c 0"]);
  });

  it("clears one owner, and every owner when the connection's services stop", async () => {
    const { host, markers } = setup();
    host.notify("diagnostics.change", "a", [["file:///w/1.c", [marker(1, 8, "one")]]]);
    host.notify("diagnostics.change", "b", [["file:///w/2.c", [marker(1, 8, "two")]]]);
    host.notify("diagnostics.clear", "a");
    await flush();
    expect(listed()).toEqual(["error /w/2.c:1:2 two (b)"]);
    expect(markers.at(-1)).toBe("exthost:a /w/1.c 0");
    stops.pop()!();
    expect(listed()).toEqual([]);
    expect(markers.at(-1)).toBe("exthost:b /w/2.c 0");
  });
});

describe("language status items", () => {
  it.each<[unknown, string, boolean]>([
    ["c", "c", true], ["c", "cpp", false], ["*", "go", true], [{ language: "c" }, "c", true], [{ scheme: "file" }, "c", true],
    [{ language: "py" }, "c", false], [["py", { language: "c" }], "c", true], [undefined, "c", false],
  ])("a selector %j matches %s: %s", async (selector, language, expected) => {
    const { selectorMatches } = await import("../../src/exthost/statusItems");
    expect(selectorMatches(selector, language)).toBe(expected);
  });
});
