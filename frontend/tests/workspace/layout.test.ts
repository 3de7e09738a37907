import { describe, expect, it } from "vitest";
import { restoreLayout, unknownPaneTypes } from "../../src/dock/dock";
import { registerSideView } from "../../src/ui/sideViews";
import { initialUi } from "../../src/ui/useUi";
import { buildLayoutDocument, parseLayoutDocument, savedSidebarView } from "../../src/workspace/layoutDoc";

// The views this build has; "search" and "debug" stay unbuilt.
for (const id of ["scm", "workspaces", "memory"]) registerSideView(id, () => null);

describe("the layout document", () => {
  it("round-trips the side bars and the canvas layout, every field off its default", () => {
    const saved = {
      sidebarVisible: false, sidebarView: "scm", sidebarWidth: 333, rightDockVisible: false, rightDockWidth: 400,
      rightDockView: "ext:notes", explorerSessionsOpen: false,
    };
    for (const [key, value] of Object.entries(saved)) expect(value, key).not.toEqual(initialUi[key as keyof typeof saved]);
    const doc = buildLayoutDocument({ grid: { panels: {} } }, ["/w/src"], { ...initialUi, ...saved });
    const parsed = parseLayoutDocument(JSON.stringify(doc));
    expect(parsed).toEqual({ kind: "document", layout: { grid: { panels: {} } }, expanded: ["/w/src"], ui: saved });
  });

  it("ignores other versions, reports broken JSON and repairs odd values", () => {
    expect(parseLayoutDocument('{"v":1,"rail":{"width":999}}')).toEqual({ kind: "ignored" });
    const broken = parseLayoutDocument("{not json");
    expect(broken.kind === "invalid" && broken.reason).toMatch(/^it is not valid JSON \(/);
    const odd = parseLayoutDocument('{"v":2,"dock":{"width":9999,"view":"ext:foo"},"rail":{"view":"nonsense"},"expanded":"x"}');
    expect(odd.kind === "document" && odd.ui).toMatchObject({ rightDockWidth: 640, rightDockView: "ext:foo", sidebarView: "explorer", sidebarWidth: 260 });
    expect(odd.kind === "document" && odd.expanded).toBeNull();
  });

  it("keeps only side bar views this version shows", () => {
    const cases: [unknown, string][] = [
      ["sessions", "workspaces"], ["memory", "memory"], ["search", "explorer"], ["debug", "explorer"], ["plugin:my.plugin-1/view_2", "plugin:my.plugin-1/view_2"],
      ["plugin:Bad/view", "explorer"], ["plugin:p/v;x", "explorer"], [7, "explorer"], ["", "explorer"],
    ];
    for (const [value, expected] of cases) expect(savedSidebarView(value), String(value)).toBe(expected);
  });

  it("refuses a layout with pane types this version lacks, naming them", () => {
    const layout = { grid: { panels: { a: { contentComponent: "editor" }, b: { contentComponent: "hologram" }, c: {} } } };
    expect(unknownPaneTypes(layout)).toEqual(["hologram", "(none)"]);
    expect(restoreLayout(layout)).toBe("the pane canvas is not ready");
  });
});
