import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ inserted: [] as unknown[], browserFails: false, clipboard: [] as string[] }));

vi.mock("../../src/ipc/api", () => ({
  api: {
    browser: {
      browserInsertText: async (args: unknown) => {
        if (calls.browserFails) throw new Error("the page went away");
        calls.inserted.push(args);
      },
    },
  },
}));
vi.mock("../../src/documents/editorRegistry", () => ({ focusedEditor: () => null }));

import { InputQueue, registerPaneInput } from "../../src/panes/browser/inputQueue";
import { registerPasteTarget } from "../../src/panes/pasteTargets";
import { uiStore } from "../../src/ui/useUi";
import { insertDictatedText } from "../../src/voice/insertText";

// Where a take's text goes for each thing that can hold the keyboard, and what is said when it
// cannot go there.

let cleanups: Array<() => void> = [];
const pasted: string[] = [];

function mount(html: string): void {
  document.body.innerHTML = html;
}

function terminal(blocked: string | null): void {
  mount(`<div class="pane"><div id="term"><textarea class="xterm-helper-textarea"></textarea></div></div>`);
  cleanups.push(registerPasteTarget(document.getElementById("term")!, { paste: (text) => pasted.push(text), blocked: () => blocked }));
  document.querySelector<HTMLTextAreaElement>("textarea")!.focus();
}

beforeEach(() => {
  calls.inserted = [];
  calls.browserFails = false;
  calls.clipboard = [];
  pasted.length = 0;
  uiStore.update({ toasts: [] });
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async (text: string) => void calls.clipboard.push(text) },
  });
  // jsdom has no editing commands: fields take the value path.
  document.execCommand = () => false;
});

afterEach(() => {
  for (const cleanup of cleanups) cleanup();
  cleanups = [];
  document.body.innerHTML = "";
});

const lastToast = () => uiStore.get().toasts.at(-1)?.message ?? null;

describe("insertDictatedText", () => {
  it.each([
    ["a Browser pane's page", () => {
      mount(`<canvas data-browser-page="browser-7" tabindex="0"></canvas>`);
      document.querySelector<HTMLElement>("canvas")!.focus();
    }, "browser", null],
    ["a page that refuses the text", () => {
      calls.browserFails = true;
      mount(`<canvas data-browser-page="browser-7" tabindex="0"></canvas>`);
      document.querySelector<HTMLElement>("canvas")!.focus();
    }, "clipboard", "The page did not take the text: copied what you said — “hello there”"],
    ["a terminal that takes text", () => terminal(null), "terminal", null],
    ["a terminal whose agent asks", () => terminal("The agent asks a question in its terminal: answer it there"), "clipboard",
      "The agent asks a question in its terminal: answer it there: copied what you said — “hello there”"],
    ["a composer's input", () => {
      mount(`<textarea>Fix</textarea>`);
      const field = document.querySelector("textarea")!;
      field.focus();
      field.selectionStart = field.selectionEnd = 3;
    }, "field", null],
    ["a read-only input", () => {
      mount(`<textarea readonly>Fix</textarea><button>x</button>`);
      document.querySelector("textarea")!.focus();
    }, "clipboard", "Nothing that takes text has the keyboard: copied what you said — “hello there”"],
    ["nothing", () => mount(""), "clipboard", "Nothing has the keyboard: copied what you said — “hello there”"],
  ])("into %s", async (_case, arrange, where, toast) => {
    arrange();
    expect(await insertDictatedText("hello there")).toBe(where);
    expect(lastToast()).toBe(toast);
    expect(calls.inserted).toEqual(where === "browser" ? [{ pane: "browser-7", text: "hello there" }] : []);
    expect(pasted).toEqual(where === "terminal" ? ["hello there"] : []);
    expect(calls.clipboard).toEqual(where === "clipboard" ? ["hello there"] : []);
  });

  it("spaces the text after what the composer holds", async () => {
    mount(`<textarea>Fix the build</textarea>`);
    const field = document.querySelector("textarea")!;
    field.focus();
    field.selectionStart = field.selectionEnd = field.value.length;
    await insertDictatedText("please.");
    expect(field.value).toBe("Fix the build please.");
  });

  it("pastes nothing into a terminal that closed", async () => {
    terminal(null);
    for (const cleanup of cleanups) cleanup();
    cleanups = [];
    expect(await insertDictatedText("ls")).not.toBe("terminal");
    expect(pasted).toEqual([]);
  });

  it("types into a Browser pane's page only after the pane's input before it, the click that focused the field", async () => {
    const order: string[] = [];
    let answerClick!: () => void;
    const queue = new InputQueue((events) => {
      order.push(...events.map(String));
      return new Promise<void>((resolve) => (answerClick = resolve));
    });
    cleanups.push(registerPaneInput("browser-7", queue));
    mount(`<canvas data-browser-page="browser-7" tabindex="0"></canvas>`);
    document.querySelector<HTMLElement>("canvas")!.focus();
    queue.push("move");
    await new Promise((resolve) => setTimeout(resolve, 0));
    queue.push("click");
    const typed = insertDictatedText("open the docs").then((where) => {
      order.push(`text (${calls.inserted.length} inserted)`);
      return where;
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls.inserted).toEqual([]);
    answerClick();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(order).toEqual(["move", "click"]);
    expect(calls.inserted).toEqual([]);
    answerClick();
    expect(await typed).toBe("browser");
    expect(order).toEqual(["move", "click", "text (1 inserted)"]);
    expect(calls.inserted).toEqual([{ pane: "browser-7", text: "open the docs" }]);
  });
});
