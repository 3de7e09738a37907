import { describe, expect, it, vi } from "vitest";
import { bridgeTreeViews, treesStore, treeViews } from "../../src/exthost/treeViews";
import { assemblePage, scriptSafe } from "../../src/exthost/webviewPage";
import { endpointPair, flush } from "./pair";

// Tree views against a host that answers children from a table, and the assembly of web view pages.

const settle = async () => {
  for (let i = 0; i < 5; i++) await flush();
};

function treeHost(table: Record<string, { handle: string; label: string; collapsibleState: number }[]>) {
  const { workbench, host } = endpointPair();
  const asked: (string | null)[] = [];
  const events: unknown[] = [];
  host.on("tree.children", (_view: string, handle: string | null) => {
    asked.push(handle);
    return (table[handle ?? ""] ?? []).map((i) => ({ parent: handle, ...i }));
  });
  host.on("tree.event", (_view: string, event: unknown) => void events.push(event));
  const stop = bridgeTreeViews(workbench);
  return { host, asked, events, stop };
}

const item = (handle: string, collapsibleState = 0) => ({ handle, label: handle.toUpperCase(), collapsibleState });

describe("tree views", () => {
  it("loads an item that arrives expanded at once, and a refresh of its parent keeps it expanded and reloads it", async () => {
    const table = { "": [item("a", 2), item("b", 1)], a: [item("a1")] };
    const { host, asked, stop } = treeHost(table);
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    let tree = treesStore.get().trees.v;
    expect(tree.children[""]).toEqual(["a", "b"]);
    expect(tree.expanded).toEqual(["a"]);
    expect(tree.children.a).toEqual(["a1"]);
    expect(asked).toEqual([null, "a"]);

    table.a = [item("a1"), item("a2")];
    host.notify("tree.refresh", "v", null);
    await settle();
    tree = treesStore.get().trees.v;
    expect(tree.expanded).toEqual(["a"]);
    expect(tree.children.a).toEqual(["a1", "a2"]);
    stop();
  });

  it("forgets children that are gone with their descendants, and drops the expansion of a leaf", async () => {
    const table: Record<string, ReturnType<typeof item>[]> = { "": [item("a", 2), item("b", 2)], a: [item("a1")], b: [item("b1")] };
    const { host, stop } = treeHost(table);
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    table[""] = [item("b", 0)];
    host.notify("tree.refresh", "v", null);
    await settle();
    const tree = treesStore.get().trees.v;
    expect(tree.children[""]).toEqual(["b"]);
    expect(tree.nodes.a).toBeUndefined();
    expect(tree.nodes.a1).toBeUndefined();
    expect(tree.expanded).toEqual([]);
    stop();
  });

  it("expanding loads once and reports; selecting a collapsible item without a command toggles it", async () => {
    const { host, asked, events, stop } = treeHost({ "": [item("b", 1)], b: [item("b1")] });
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    treeViews()!.toggle("v", "b");
    await settle();
    treeViews()!.toggle("v", "b");
    treeViews()!.select("v", "b");
    await settle();
    expect(asked).toEqual([null, "b"]);
    expect(events).toEqual([{ type: "expand", handle: "b" }, { type: "collapse", handle: "b" }, { type: "select", handles: ["b"] }, { type: "expand", handle: "b" }]);
    expect(treesStore.get().trees.v.expanded).toEqual(["b"]);
    stop();
  });

  it("a selected item with a command runs it by reference in the host", async () => {
    const { host, stop } = treeHost({ "": [{ ...item("c"), command: { id: "x.run", ref: 7 } } as never] });
    const run = vi.fn();
    host.on("commands.executeRef", run);
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    treeViews()!.select("v", "c");
    await settle();
    expect(run.mock.calls.map((c) => c[0])).toEqual([7]);
    stop();
  });

  it("a checkbox change updates the item and reports the handle with 1 or 0", async () => {
    const { host, events, stop } = treeHost({ "": [{ ...item("a"), checkbox: { state: 0 } } as ReturnType<typeof item>, item("b")] });
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    treeViews()!.setChecked("v", "a", true);
    treeViews()!.setChecked("v", "b", true);
    await settle();
    expect(treesStore.get().trees.v.nodes.a.checkbox).toEqual({ state: 1 });
    expect(treesStore.get().trees.v.nodes.b.checkbox).toBeUndefined();
    treeViews()!.setChecked("v", "a", false);
    await settle();
    expect(events).toEqual([{ type: "checkbox", items: [["a", 1]] }, { type: "checkbox", items: [["a", 0]] }]);
    stop();
  });

  it("resolves an item once on hover, merging only the fields given, and again after a reload brings it anew", async () => {
    const { host, stop } = treeHost({ "": [item("a")] });
    const resolves: string[] = [];
    host.on("tree.resolve", (_view: string, handle: string) => (resolves.push(handle), { tooltip: "late tip", command: null }));
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    await treeViews()!.resolve("v", "a");
    await treeViews()!.resolve("v", "a");
    expect(resolves).toEqual(["a"]);
    expect(treesStore.get().trees.v.nodes.a).toMatchObject({ label: "A", tooltip: "late tip" });
    host.notify("tree.refresh", "v", null);
    await settle();
    await treeViews()!.resolve("v", "a");
    expect(resolves).toEqual(["a", "a"]);
    stop();
  });

  it("collapse all folds every expanded item and reports each", async () => {
    const { host, events, stop } = treeHost({ "": [item("a", 2), item("b", 2)], a: [], b: [] });
    host.notify("tree.register", "v", "pub.ext", { showCollapseAll: true });
    await settle();
    treeViews()!.collapseAll("v");
    await settle();
    expect(treesStore.get().trees.v.expanded).toEqual([]);
    expect(events).toEqual([{ type: "collapse", handle: "a" }, { type: "collapse", handle: "b" }]);
    stop();
  });

  it("reveal inserts the path, expands all but the last and selects it", async () => {
    const { host, events, stop } = treeHost({ "": [] });
    host.notify("tree.register", "v", "pub.ext", {});
    await settle();
    host.notify("tree.reveal", "v", [{ ...item("p", 1), parent: null }, { ...item("q", 0), parent: "p" }], { select: true, expand: 0 });
    await settle();
    const tree = treesStore.get().trees.v;
    expect(tree.children[""]).toEqual(["p"]);
    expect(tree.children.p).toEqual(["q"]);
    expect(tree.expanded).toEqual(["p"]);
    expect(tree.selection).toEqual(["q"]);
    expect(events).toEqual([{ type: "select", handles: ["q"] }]);
    stop();
  });
});

describe("web view pages", () => {
  const theme = { css: "--vscode-foreground: #ccc;", bodyClass: "vscode-dark", kind: "dark" };

  it.each([
    ["after the head tag", "<html><head lang=x><title>t</title></head><body>b</body></html>", /^<html><head lang=x><style id="_zuvoTheme">/],
    ["in a head after the html tag", "<html><body>b</body></html>", /^<html><head><style id="_zuvoTheme">.*<\/head><body>b<\/body><\/html>$/s],
    ["around a fragment", "<p>b</p>", /^<!DOCTYPE html><html><head><style id="_zuvoTheme">.*<\/head><body><p>b<\/p><\/body><\/html>$/s],
  ])("places the head block %s", (_where, html, expected) => {
    expect(assemblePage(html, "wvp-1", {}, theme, null)).toMatch(expected);
  });

  it("adds the bridge only with scripts, and text inside it can neither end the script nor open a comment", () => {
    expect(assemblePage("<p>x</p>", "wvp-1", {}, theme, null)).not.toContain("acquireVsCodeApi");
    const page = assemblePage("<p>x</p>", "wvp-1", { enableScripts: true }, theme, { note: "</script><!--" });
    expect(page).toContain("acquireVsCodeApi");
    const script = page.slice(page.indexOf("<script>") + 8, page.lastIndexOf("</script>"));
    expect(script).not.toMatch(/<\/script|<!--/i);
    expect(scriptSafe("a</SCRIPT>b<!--c")).toBe("a<\\/SCRIPT>b<\\!--c");
  });
});

describe("web view messages", () => {
  it("count only from the frame registered for the handle they claim", async () => {
    const { bridgeWebviews, registerFrame } = await import("../../src/exthost/webviews");
    const { workbench, host } = endpointPair();
    const got: unknown[] = [];
    host.on("webview.message", (handle: string, payload: unknown) => void got.push([handle, payload]));
    const stop = bridgeWebviews(workbench, 4000);
    for (const handle of ["wvp-a", "wvp-b"]) await host.call("webview.createPanel", { handle, extensionId: "p.e", viewType: "t", title: handle, options: {} });
    const [a, b] = ["a", "b"].map(() => document.body.appendChild(document.createElement("iframe")).contentWindow!);
    registerFrame("wvp-a", a);
    registerFrame("wvp-b", b);
    const from = (source: Window, handle: string, payload: string) =>
      window.dispatchEvent(new MessageEvent("message", { data: { __zuvoWebview: handle, type: "message", payload }, source }));
    from(a, "wvp-a", "own");
    from(a, "wvp-b", "claims b");
    from(b, "wvp-b", "b's own");
    from(b, "wvp-x", "unknown handle");
    await settle();
    expect(got).toEqual([["wvp-a", "own"], ["wvp-b", "b's own"]]);
    stop();
  });
});
