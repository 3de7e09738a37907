// @vitest-environment node
import { describe, expect, it } from "vitest";
import { actionGroups, flatRows, menuFooter, orderActions, pickerRows, PICKER_LIMIT, type ComposerAction } from "../../src/composer/actionsMenu";
import { composeMessage, diffChip, pathText, terminalChip } from "../../src/composer/contextChips";

// The actions menu's grouping and ranking, and the context chips its actions add to a message.

const action = (id: string, category: ComposerAction["category"], label: string): ComposerAction => ({ id, category, label });

// Given out of order on purpose: the menu orders them.
const ACTIONS = orderActions([
  action("kestrix-settings", "Execution", "KESTRIX settings…"),
  action("open-team", "Agents", "Open team"),
  action("history", "Conversation", "Show message history"),
  action("switch-model", "Model", "Switch model…"),
  action("git-diff-staged", "Context", "Add staged git diff"),
  action("mode:plan", "Execution", "Mode: Plan"),
  action("git-diff", "Context", "Add git diff"),
  action("mode:auto", "Execution", "Mode: Auto"),
  action("export-md", "Conversation", "Export conversation as Markdown…"),
  action("pause-queue", "Execution", "Pause message queue"),
  action("mention-file", "Context", "Mention project file…"),
]);

const labels = (query: string) => actionGroups(ACTIONS, query).map((g) => [g.category, g.rows.map((r) => r.action.label)]);

describe("actions menu", () => {
  it("lists every action in category order, each group in the menu's own order", () => {
    expect(labels("")).toEqual([
      ["Context", ["Mention project file…", "Add git diff", "Add staged git diff"]],
      ["Conversation", ["Show message history", "Export conversation as Markdown…"]],
      ["Model", ["Switch model…"]],
      ["Execution", ["Mode: Plan", "Mode: Auto", "Pause message queue", "KESTRIX settings…"]],
      ["Agents", ["Open team"]],
    ]);
  });

  it.each([
    // The category is part of what is matched, so "model" finds the Model group before a label.
    ["model", "Switch model…"],
    ["git diff", "Add git diff"],
    ["staged", "Add staged git diff"],
    ["export md", "Export conversation as Markdown…"],
    ["exec plan", "Mode: Plan"],
    ["kestr", "KESTRIX settings…"],
  ])("filtering %j puts %j first", (query, first) => {
    expect(flatRows(actionGroups(ACTIONS, query))[0].action.label).toBe(first);
  });

  it("drops what does not match and shows nothing for a query nothing matches", () => {
    expect(labels("diff")).toEqual([["Context", ["Add git diff", "Add staged git diff"]]]);
    expect(actionGroups(ACTIONS, "zzzq")).toEqual([]);
  });

  it("marks matched letters in the label only, not in the category before it", () => {
    const row = flatRows(actionGroups(ACTIONS, "agents team"))[0];
    expect(row.action.label).toBe("Open team");
    expect(row.positions.map((p) => row.action.label[p]).join("")).toBe("team");
  });

  it("shows at most 300 picker items, and filtering ranks all of them", () => {
    const items = Array.from({ length: 1000 }, (_, i) => ({ id: String(i), label: `src/file${i}.ts` }));
    expect(pickerRows(items, "")).toHaveLength(PICKER_LIMIT);
    expect(pickerRows(items, "file999")[0].item.label).toBe("src/file999.ts");
    expect(pickerRows(items, "file")).toHaveLength(PICKER_LIMIT);
  });

  it("tells Backspace only inside a picker", () => {
    expect(menuFooter(false)).toBe("↑↓ to move · Enter to run · Esc to close");
    expect(menuFooter(true)).toBe("↑↓ to move · Enter to run · Esc to close · Backspace to go back");
  });
});

describe("context chips", () => {
  it.each([
    ["/w/app/src/main.ts", "/w/app", false, "@src/main.ts"],
    ["/w/app/my docs/a b.md", "/w/app/", false, '@"my docs/a b.md"'],
    ["/w/app/src", "/w/app", true, "@src/"],
    ["/w/application/x.ts", "/w/app", false, "/w/application/x.ts"],
    ["/tmp/shot 1.png", "/w/app", false, '"/tmp/shot 1.png"'],
    ["/tmp/a.png", null, false, "/tmp/a.png"],
  ])("%s under %s (folder: %s) reads %s", (path, root, folder, expected) => {
    expect(pathText(path, root, folder)).toBe(expected);
  });

  it("composes the text, the paths and the pasted blocks with blank lines between", () => {
    const chips = [
      { id: "ctx-1", kind: "diff" as const, label: "diff", text: "DIFF" },
      { id: "ctx-2", kind: "file" as const, label: "a.ts", text: "@a.ts" },
      { id: "ctx-3", kind: "folder" as const, label: "src/", text: "@src/" },
    ];
    expect(composeMessage("  explain  ", chips)).toBe("explain\n\n@a.ts @src/\n\nDIFF");
    expect(composeMessage("", chips)).toBe("@a.ts @src/\n\nDIFF");
    expect(composeMessage("go", chips, "Plan only.")).toBe("Plan only.\n\ngo\n\n@a.ts @src/\n\nDIFF");
    expect(composeMessage("   ", [])).toBe("");
  });

  it.each([
    [{ text: "diff --git a/x b/x\n", truncated: false, files: 1 }, false, "diff · 1 file", "Current git diff:\n```diff\ndiff --git a/x b/x\n```"],
    [{ text: "d\n```\n", truncated: true, files: 3 }, true, "staged diff · 3 files (cut)", "Staged git diff (cut at 60 KB):\n````diff\nd\n```\n````"],
  ])("a diff chip is labelled and fenced", (diff, staged, label, text) => {
    expect(diffChip(diff, staged)).toEqual({ kind: "diff", label, text });
  });

  it("a terminal chip holds the screen right-trimmed and trimmed, fenced", () => {
    expect(terminalChip("Codex", ["", "$ make  ", "ok   ", "", ""])).toEqual({
      kind: "terminal",
      label: "Codex output",
      text: "Output of Codex (what its terminal shows now):\n```\n$ make\nok\n```",
    });
  });
});
