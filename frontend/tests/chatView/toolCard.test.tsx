import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { ToolItem } from "../../src/chat/toolText";
import { WideTranscript } from "../../src/chatView/DiffView";
import { ToolCard } from "../../src/chatView/ToolCard";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function tool(id: string, name: string, input: Record<string, unknown>, extra: Partial<ToolItem> = {}): ToolItem {
  return { kind: "tool", key: id, id, name, input, status: "done", output: null, structured: undefined, ask: null, startedAt: null, endedAt: null, parent: null, ...extra };
}

let root: Root | null = null;
let host: HTMLElement | null = null;

function cleanUp(): void {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
}

/** Draws one card; the one drawn before goes. */
function render(node: React.ReactNode): HTMLElement {
  cleanUp();
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(node));
  return host;
}

const click = (el: Element | null | undefined) => act(() => void (el as HTMLElement).click());
const texts = (el: HTMLElement, selector: string) => [...el.querySelectorAll(selector)].map((e) => e.textContent);

afterEach(cleanUp);

describe("tool card bodies", () => {
  it("shows a subagent's last four steps, all of them on request, and opens a step's own card", () => {
    const steps = Array.from({ length: 6 }, (_, i) => tool(`s${i}`, "Read", { file_path: `/w/f${i}.ts` }, { parent: "task", output: "x\ny" }));
    const el = render(<ToolCard tool={tool("task", "Task", { description: "Look", prompt: "Find the bug" }, { output: "Found it" })} steps={steps} onAnswer={() => undefined} />);
    click(el.querySelector(".zv-chat-tool-head"));
    expect(texts(el, ".zv-chat-step .zv-chat-tool-subject")).toEqual(["f2.ts", "f3.ts", "f4.ts", "f5.ts"]);
    expect(el.querySelector(".zv-chat-tool-body")!.textContent).toMatch(/^IN\s*Find the bug/);
    const toggle = [...el.querySelectorAll("button")].find((b) => b.textContent === "Show all 6 steps");
    click(toggle);
    expect(texts(el, ".zv-chat-step .zv-chat-tool-subject")).toHaveLength(6);
    expect(toggle!.textContent).toBe("Show the last steps");
    click(el.querySelectorAll(".zv-chat-step")[0]);
    const inner = el.querySelector(".zv-chat-steps .zv-chat-tool[data-tool=Read]")!;
    click(inner.querySelector(".zv-chat-tool-head"));
    expect(inner.querySelector(".zv-chat-tool-body")!.textContent).toBe("2 lines");
  });

  it("draws todos, plans and file changes instead of their JSON", () => {
    const todos = render(<ToolCard tool={tool("t", "TodoWrite", { todos: [{ content: "A", status: "completed" }, { content: "B", status: "in_progress", activeForm: "Doing B" }] })} onAnswer={() => undefined} />);
    click(todos.querySelector(".zv-chat-tool-head"));
    expect([...todos.querySelectorAll("[data-todo]")].map((li) => `${li.getAttribute("data-todo")}:${li.textContent}`)).toEqual(["completed:☑A", "in_progress:◐Doing B"]);

    const plan = render(<ToolCard tool={tool("p", "ExitPlanMode", { plan: "## Steps\n\n1. **first**" })} onAnswer={() => undefined} />);
    click(plan.querySelector(".zv-chat-tool-head"));
    expect(plan.querySelector(".zv-chat-plan h3")?.textContent).toBe("Steps");
    expect(plan.querySelector(".zv-chat-plan strong")?.textContent).toBe("first");

    const changes = render(<ToolCard tool={tool("c", "FileChange", { changes: [{ path: "/w/a.ts", kind: "add" }, { path: "/w/b.ts", kind: "delete" }] })} onAnswer={() => undefined} />);
    click(changes.querySelector(".zv-chat-tool-head"));
    expect(texts(changes, "[data-change]")).toEqual(["Added/w/a.tsgit diff", "Deleted/w/b.tsgit diff"]);
    expect(changes.querySelector("[data-change=Added] button")!.getAttribute("title")).toBe("/w/a.ts\nOpen in the editor");
    expect(changes.querySelector("[data-change=Deleted] button:last-child")!.getAttribute("title")).toBe("Uncommitted changes in b.ts (git diff)");
  });

  it("takes an edit's diff from the agent's patch, in two columns only when wide and both removing and adding", () => {
    const structured = { structuredPatch: [{ oldStart: 7, newStart: 7, lines: [" same", "-before", "+after"] }] };
    const edit = tool("e", "Edit", { file_path: "/w/a.ts", old_string: "before", new_string: "after" }, { structured });
    const wide = render(<WideTranscript.Provider value><ToolCard tool={edit} onAnswer={() => undefined} /></WideTranscript.Provider>);
    expect(wide.querySelector(".zv-chat-tool-meta")!.textContent).toBe("+1 −1");
    click(wide.querySelector(".zv-chat-tool-head"));
    expect(wide.querySelector(".zv-chat-diff")!.getAttribute("data-diff")).toBe("split");
    const cells = [...wide.querySelectorAll(".zv-chat-diff-row")].map((r) => [...r.children].map((c) => c.textContent).join("|"));
    expect(cells).toEqual(["7| |same|7| |same", "8|−|before|8|+|after"]);

    const write = tool("w", "Write", { file_path: "/w/n.ts", content: "one\ntwo" });
    const added = render(<WideTranscript.Provider value><ToolCard tool={write} onAnswer={() => undefined} /></WideTranscript.Provider>);
    click(added.querySelector(".zv-chat-tool-head"));
    expect(added.querySelector(".zv-chat-diff")!.getAttribute("data-diff")).toBe("unified");

    const narrow = render(<ToolCard tool={edit} onAnswer={() => undefined} />);
    click(narrow.querySelector(".zv-chat-tool-head"));
    expect(narrow.querySelector(".zv-chat-diff")!.getAttribute("data-diff")).toBe("unified");
  });
});
