import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ComposerMessage, PaneEntry } from "../../src/ipc/composerTypes";
import type { LaunchControls } from "../../src/composer/launchControls";
import { shownText } from "../../src/ui/ageFace";

// The composer drawn from the pane state it is handed (the agent activity's read of pane_states),
// asking for a fresh read after each change it makes.

const backend = vi.hoisted(() => ({ calls: [] as [string, unknown][], prefs: new Map<string, unknown>(), diff: { text: "", truncated: false, files: 0 } }));
vi.mock("../../src/ipc/api", () => {
  const composer = new Proxy(
    {},
    {
      get: (_t, name: string) => async (args: unknown) => {
        backend.calls.push([name, args]);
        if (name === "composerQueue") return { id: 41 };
        return name === "composerSend" ? { sent: true, message: null, screen: { state: "prompt", reason: "input box" } } : null;
      },
    },
  );
  const record = (name: string, answer: unknown) => async (args: unknown) => {
    backend.calls.push([name, args]);
    return answer;
  };
  return {
    api: {
      composer,
      terminals: { terminalScreen: record("terminalScreen", ["> deploy", "token ghp_a1B2c3D4e5F6g7H8i9J0a1B2c3D4e5F6 used"]) },
      search: { exportSave: record("exportSave", "/home/u/Claude.md") },
      git: {
        gitDiffText: async (args: unknown) => {
          backend.calls.push(["gitDiffText", args]);
          return backend.diff;
        },
      },
      core: {
        prefsGet: async ({ key }: { key: string }) => backend.prefs.get(key) ?? null,
        prefsSet: async ({ key, value }: { key: string; value: unknown }) => {
          backend.calls.push(["prefsSet", { key, value }]);
          backend.prefs.set(key, value);
          return null;
        },
      },
    },
  };
});
const dialogs = vi.hoisted(() => ({ answers: [] as (string | null)[], asked: [] as string[] }));
vi.mock("../../src/ui/dialogs", () => ({
  choose: async (_title: string, message: string) => {
    dialogs.asked.push(message);
    return dialogs.answers.shift() ?? null;
  },
  confirm: async (title: string, message: string) => {
    dialogs.asked.push(`${title} ${message}`);
    return dialogs.answers.shift() === "yes";
  },
}));
vi.mock("../../src/ui/notify", () => ({ notify: () => 0 }));
vi.mock("../../src/ipc/framework", () => ({ openDialog: async () => "/w/app/api" }));

const { Composer } = await import("../../src/composer/Composer");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom lays nothing out, so it has no scrolling into view.
Element.prototype.scrollIntoView ??= () => undefined;

function message(id: number, text: string, state: ComposerMessage["state"] = "pending"): ComposerMessage {
  return { id, target: "pane-1", text, state, interrupt: false, createdMs: 1, sentMs: null, sessionId: 7, engine: "claude", attempts: 0, lastError: null, lastAttemptMs: null };
}

function pane(pending: ComposerMessage[], paused = false, hold: string | null = null): Omit<PaneEntry, "target"> {
  return {
    composer: { target: "pane-1", sessionId: 7, engine: "claude", running: true, paused, pending, history: [], screen: { state: "busy", reason: "working" }, hold },
    kestr: null,
  };
}

let host: HTMLDivElement;
let root: Root;
let changed: number;

type FolderAnswer = { replacement: string } | { handled: true } | { kept: true } | null;

async function draw(entry: Omit<PaneEntry, "target"> | null, onFolderMessage?: (text: string, started: boolean) => Promise<FolderAnswer>): Promise<void> {
  await act(async () =>
    root.render(<Composer target="pane-1" sessionId={7} pane={entry} onChanged={() => (changed += 1)} onFolderMessage={onFolderMessage} bracketedPaste={() => true} />),
  );
}

function type(value: string): void {
  const box = host.querySelector<HTMLTextAreaElement>("textarea")!;
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
  act(() => {
    setter.call(box, value);
    box.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** A key pressed in the focused element (the message box when none is). */
function press(key: string, init: KeyboardEventInit = {}): void {
  const target = (document.activeElement as HTMLElement | null) ?? host.querySelector("textarea")!;
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));
  });
}

function fillInput(input: HTMLInputElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Ctrl+K in the message box, then the filter typed into the menu. */
function openMenu(filter = ""): HTMLElement {
  host.querySelector("textarea")!.focus();
  press("k", { ctrlKey: true });
  const menu = host.querySelector<HTMLElement>(".zv-actions-menu")!;
  if (filter) fillInput(menu.querySelector("input")!, filter);
  return menu;
}

const button = (label: string) => [...host.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === label)!;
const sendButton = () => button("Send");
const kestrToggle = () => host.querySelector<HTMLButtonElement>(".zv-kestr-toggle")!;
const kestrixDialog = () => host.querySelector<HTMLElement>("[role=dialog][aria-label='KESTRIX settings']");
/** The input or select of a labelled field in the open popover. */
const field = (label: string) =>
  [...host.querySelectorAll("[role=dialog] label")].find((l) => l.textContent!.startsWith(label))!.querySelector<HTMLInputElement | HTMLSelectElement>("input, select")!;

beforeEach(() => {
  backend.calls = [];
  backend.prefs.clear();
  changed = 0;
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

describe("composer pane state", () => {
  it("binds the pane to its session and then asks for a fresh read", async () => {
    await draw(null);
    expect(backend.calls).toEqual([["composerBind", { target: "pane-1", sessionId: 7 }]]);
    expect(changed).toBe(1);
    expect(host.querySelector("[data-testid=composer-queue]")).toBeNull();
  });

  it("shows the queue and hold it is handed, and follows the next state without a read of its own", async () => {
    await draw(pane([message(1, "first"), message(2, "second")], false, "waiting until the agent is quiet"));
    const queue = host.querySelector("[data-testid=composer-queue]")!;
    expect([...queue.querySelectorAll("li .zv-composer-queued-text")].map((e) => e.textContent)).toEqual(["first", "second"]);
    expect(queue.textContent).toContain("waiting until the agent is quiet");
    await draw(pane([message(2, "second")], true));
    expect(host.querySelectorAll("[data-testid=composer-queue] li")).toHaveLength(1);
    expect(host.querySelector("[aria-label='Resume the queue']")).not.toBeNull();
    expect(backend.calls.filter(([name]) => name === "paneStates")).toEqual([]);
  });

  it("pausing calls composer_pause with the opposite state and asks for a fresh read", async () => {
    await draw(pane([message(1, "first")], true));
    changed = 0;
    await act(async () => host.querySelector<HTMLButtonElement>("[aria-label='Resume the queue']")!.click());
    expect(backend.calls.at(-1)).toEqual(["composerPause", { target: "pane-1", paused: false }]);
    expect(changed).toBe(1);
  });

  it.each([
    ["a replacement is sent instead and the input clears", { replacement: "add a health check" }, "add a health check", ""],
    ["a handled message sends nothing and the input clears", { handled: true } as const, null, ""],
    ["a kept message sends nothing and stays in the input", { kept: true } as const, null, "@api add a health check"],
    ["no folder: the message goes out as written", null, "@api add a health check", ""],
  ])("folder message: %s", async (_name, answer, sent, left) => {
    const asked: [string, boolean][] = [];
    const history = [message(9, "earlier", "sent")];
    await draw({ ...pane([]), composer: { ...pane([]).composer!, history } }, async (text, started) => {
      asked.push([text, started]);
      return answer;
    });
    type("@api add a health check");
    await act(async () => sendButton().click());
    expect(asked).toEqual([["@api add a health check", true]]);
    const sends = backend.calls.filter(([name]) => name === "composerSend").map(([, args]) => (args as { text: string }).text);
    expect(sends).toEqual(sent === null ? [] : [sent]);
    expect(host.querySelector("textarea")!.value).toBe(left);
  });

  it("a message not starting with @ never asks the pane", async () => {
    let asked = 0;
    await draw(pane([]), async () => {
      asked += 1;
      return null;
    });
    type("look at @api");
    await act(async () => sendButton().click());
    expect(asked).toBe(0);
  });

  it.each([
    ["redact and export saves the scanned text", "redact", false],
    ["export as is saves what was built", "as-is", true],
    ["cancel saves nothing", "cancel", null],
  ] as const)("export: %s", async (_name, choice, tokenKept) => {
    dialogs.answers = [choice];
    dialogs.asked = [];
    await draw({ ...pane([]), composer: { ...pane([]).composer!, history: [message(5, "use sk-ant-api03-a1B2c3D4e5F6g7H8i9J0xyz please", "sent")] } }, undefined);
    openMenu("export markdown");
    await act(async () => press("Enter"));
    expect(host.querySelector(".zv-actions-menu")).toBeNull();
    expect(dialogs.asked[0]).toBe(
      "Possible secrets found: Anthropic key × 1, GitHub token × 1. Redacting replaces them with [REDACTED]. Exports are saved where you choose and stay on this machine.",
    );
    const saves = backend.calls.filter(([name]) => name === "exportSave").map(([, args]) => args as { defaultName: string; content: string });
    if (tokenKept === null) return void expect(saves).toEqual([]);
    expect(saves).toHaveLength(1);
    expect(saves[0].defaultName).toBe("Agent.md");
    expect(saves[0].content.includes("ghp_a1B2c3D4e5F6g7H8i9J0a1B2c3D4e5F6")).toBe(tokenKept);
    expect(saves[0].content.includes("sk-ant-api03-")).toBe(tokenKept);
  });

  const passedRun = (startedMs: number, phase: "working" | "passed" = "passed") => ({
    ...pane([]),
    kestr: { target: "pane-1", sessionId: 7, config: { command: "npm test", maxRounds: 1, timeoutSecs: 600, focus: "general" as const }, task: "fix it", phase, round: 0, startedMs, endedMs: null, verifications: [], awaiting: null, note: null },
  });
  const reviewing = (entry: Omit<PaneEntry, "target">, started: string[], folder = "/work/app", kestrix = false, onKestrix?: (on: boolean) => void) => (
    <Composer
      target="pane-1"
      sessionId={7}
      pane={entry}
      onChanged={() => undefined}
      agent={{ name: "Claude Code", hasModes: true }}
      onStartReview={(task) => started.push(task)}
      bracketedPaste={() => true}
      folder={folder}
      kestrix={kestrix}
      onKestrix={onKestrix ?? (() => undefined)}
    />
  );

  it("keeps the settings with the folder, turns KESTRIX on, sends the task as a run without the review choice, and offers one review when it passes", async () => {
    const started: string[] = [];
    const toggled: boolean[] = [];
    await act(async () => root.render(reviewing(pane([]), started, "/work/app", false, (on) => toggled.push(on))));
    // No command yet: the toggle asks for one before it turns on.
    await act(async () => kestrToggle().click());
    expect(toggled).toEqual([]);
    fillInput(field("Verification command") as HTMLInputElement, "npm test");
    await act(async () => host.querySelector<HTMLInputElement>(".zv-kestrix-check input")!.click());
    await act(async () => button("Use KESTRIX").click());
    expect(toggled).toEqual([true]);
    expect(kestrixDialog()).toBeNull();
    expect(backend.prefs.get("kestrix:/work/app")).toEqual({ command: "npm test", maxRounds: 2, timeoutSecs: 600, focus: "general", review: true });
    await act(async () => root.render(reviewing(pane([]), started, "/work/app", true)));
    type("fix it");
    await act(async () => sendButton().click());
    expect(backend.calls.some(([name]) => name === "composerSend" || name === "composerQueue")).toBe(false);
    const startArgs = backend.calls.find(([name]) => name === "kestrixStart")![1] as { text: string; config: Record<string, unknown> };
    expect(startArgs.text).toBe("fix it");
    expect(startArgs.config).toEqual({ command: "npm test", maxRounds: 2, timeoutSecs: 600, focus: "general" });
    expect(host.querySelector("textarea")!.value).toBe("");
    dialogs.asked = [];
    dialogs.answers = ["yes"];
    await act(async () => root.render(reviewing(passedRun(100, "working"), started)));
    expect(dialogs.asked).toEqual([]);
    await act(async () => root.render(reviewing(passedRun(100), started)));
    await act(async () => root.render(reviewing({ ...passedRun(100) }, started)));
    expect(dialogs.asked).toHaveLength(1);
    expect(dialogs.asked[0]).toMatch(/^Start an independent review\? KESTRIX verified the work with `npm test`\. .*\(plan mode\)/);
    expect(started).toHaveLength(1);
    expect(started[0]).toContain("They were made for this task:\nfix it\n\n");
  });

  it("answers the palette's Toggle KESTRIX for its pane: off when on, the settings first when no command is kept", async () => {
    const { kestrixToggleOf } = await import("../../src/composer/kestrixToggles");
    const toggled: boolean[] = [];
    await act(async () => root.render(reviewing(pane([]), [], "/work/app", true, (on) => toggled.push(on))));
    await act(async () => kestrixToggleOf("pane-1")!());
    expect(toggled).toEqual([false]);
    await act(async () => root.render(reviewing(pane([]), [], "/work/app", false, (on) => toggled.push(on))));
    await act(async () => kestrixToggleOf("pane-1")!());
    expect(toggled).toEqual([false]);
    expect(kestrixDialog()).not.toBeNull();
    expect(kestrixToggleOf("pane-2")).toBeNull();
  });

  it.each([
    ["the folder's settings have the review on", { command: "npm test", review: true }, "/work/app", 1],
    ["the folder's settings have it off", { command: "npm test", review: false }, "/work/app", 0],
    ["another folder has it on", { command: "npm test", review: true }, "/elsewhere", 0],
    ["nothing is stored", undefined, "/work/app", 0],
  ])("a passed run offers a review only when %s", async (_name, stored, folder, offers) => {
    if (stored) backend.prefs.set("kestrix:/work/app", stored);
    dialogs.asked = [];
    dialogs.answers = ["no"];
    await act(async () => root.render(reviewing(passedRun(5), [], folder)));
    expect(dialogs.asked).toHaveLength(offers);
  });

  it("opens the settings on a right-click of the toggle with what the folder stored, a malformed field keeping its default", async () => {
    backend.prefs.set("kestrix:/work/app", { command: "make check", maxRounds: 4, timeoutSecs: "soon", focus: "security", review: true });
    await act(async () => root.render(reviewing(pane([]), [])));
    await act(async () => kestrToggle().dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true })));
    expect((field("Verification command") as HTMLInputElement).value).toBe("make check");
    expect((field("Correction rounds") as HTMLSelectElement).value).toBe("4");
    expect((field("Timeout per run") as HTMLSelectElement).value).toBe("600");
    expect((field("Verification focus") as HTMLSelectElement).value).toBe("security");
    expect(host.querySelector<HTMLInputElement>(".zv-kestrix-check input")!.checked).toBe(true);
    expect(kestrixDialog()!.textContent).toContain("Deep reasoning: set the effort pill to Maximum before starting. For parallel attempts");
  });
});

describe("composer actions menu", () => {
  const others = [{ id: 3, title: "Codex", running: true }];
  const drawMenu = (entry = pane([]), folder: string | null = "/w/app") =>
    act(async () => root.render(<Composer target="pane-1" sessionId={7} pane={entry} onChanged={() => undefined} bracketedPaste={() => true} otherSessions={() => others} folder={folder} />));
  const menu = () => host.querySelector<HTMLElement>(".zv-actions-menu");
  const groupNames = () => [...host.querySelectorAll(".zv-actions-category")].map((e) => e.textContent);
  const row = (label: string) => [...host.querySelectorAll<HTMLElement>(".zv-actions-row")].find((r) => r.querySelector(".zv-actions-label")!.textContent === label)!;
  const chipLabels = () => [...host.querySelectorAll(".zv-composer-chip")].map((c) => c.textContent);

  it("opens with Ctrl+K grouped by category, shows why an action is disabled, and closes with Escape back to the message", async () => {
    await drawMenu(pane([]), null);
    openMenu();
    expect(groupNames()).toEqual(["Context", "Conversation", "Execution"]);
    expect(row("Remove all attached context").getAttribute("aria-disabled")).toBe("true");
    expect(row("Remove all attached context").textContent).toContain("Nothing attached");
    for (const label of ["Mention project file…", "Add folder context…", "Add git diff", "Add staged git diff"]) expect(row(label).textContent).toContain("Open a folder first");
    expect(row("Cancel the KESTRIX run").textContent).toContain("No active run");
    expect(row("Interrupt current work (Esc)").getAttribute("aria-disabled")).toBeNull();
    expect(menu()!.querySelector(".zv-actions-footer")!.textContent).toBe("↑↓ to move · Enter to run · Esc to close");
    press("Escape");
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(host.querySelector("textarea"));
  });

  it("Enter on a disabled action runs nothing and keeps the menu open", async () => {
    await drawMenu();
    openMenu("remove all");
    await act(async () => press("Enter"));
    expect(menu()).not.toBeNull();
  });

  it("adds the git diff as a chip that goes into the message, and says so when there is none", async () => {
    backend.diff = { text: "diff --git a/x b/x\n+one\n", truncated: false, files: 2 };
    await drawMenu();
    openMenu("add git diff");
    await act(async () => press("Enter"));
    expect(backend.calls.filter(([name]) => name === "gitDiffText")).toEqual([["gitDiffText", { staged: false }]]);
    expect(chipLabels()).toEqual(["diff · 2 files"]);
    type("review this");
    await act(async () => sendButton().click());
    const sent = backend.calls.filter(([name]) => name === "composerSend").map(([, args]) => (args as { text: string }).text);
    expect(sent).toEqual(["review this\n\nCurrent git diff:\n```diff\ndiff --git a/x b/x\n+one\n```"]);
    expect(chipLabels()).toEqual([]);

    backend.diff = { text: "", truncated: false, files: 0 };
    openMenu("diff");
    press("ArrowDown");
    await act(async () => press("Enter"));
    expect(backend.calls.filter(([name]) => name === "gitDiffText").at(-1)).toEqual(["gitDiffText", { staged: true }]);
    expect(chipLabels()).toEqual([]);
    expect(host.querySelector("[role=status]")!.textContent).toBe("Nothing is staged.");
    expect(host.querySelector("[role=status]")!.getAttribute("data-kind")).toBe("info");
  });

  it("a picker lists its items, Backspace in its empty filter goes back, and a chosen session's screen becomes a chip", async () => {
    await drawMenu();
    openMenu("terminal output");
    await act(async () => press("Enter"));
    expect(menu()!.getAttribute("aria-label")).toBe("Pick a session");
    expect(menu()!.querySelector(".zv-actions-footer")!.textContent).toContain(" · Backspace to go back");
    expect([...menu()!.querySelectorAll(".zv-actions-row")].map((r) => r.textContent)).toEqual(["Codex#3 · running"]);
    fillInput(menu()!.querySelector("input")!, "x");
    press("Backspace");
    expect(menu()!.getAttribute("aria-label")).toBe("Pick a session");
    fillInput(menu()!.querySelector("input")!, "");
    press("Backspace");
    expect(menu()!.getAttribute("aria-label")).toBe("Actions");
    expect(document.activeElement).toBe(menu()!.querySelector("input"));
    fillInput(menu()!.querySelector("input")!, "terminal output");
    await act(async () => press("Enter"));
    await act(async () => press("Enter"));
    expect(backend.calls.filter(([name]) => name === "terminalScreen")).toEqual([["terminalScreen", { id: 3 }]]);
    expect(chipLabels()).toEqual(["Codex output"]);
    expect(menu()).toBeNull();
  });

  it("a folder attached as context is sent as its path, never taken for a message to that folder", async () => {
    let asked = 0;
    const onFolderMessage = async () => {
      asked += 1;
      return { handled: true } as const;
    };
    await act(async () =>
      root.render(<Composer target="pane-1" sessionId={7} pane={pane([])} onChanged={() => undefined} bracketedPaste={() => true} folder="/w/app" onFolderMessage={onFolderMessage} />),
    );
    openMenu("add folder");
    await act(async () => press("Enter"));
    expect(chipLabels()).toEqual(["api/"]);
    await act(async () => sendButton().click());
    expect(asked).toBe(0);
    expect(backend.calls.filter(([name]) => name === "composerSend").map(([, args]) => (args as { text: string }).text)).toEqual(["@api/"]);
  });

  it("the attach button offers the context actions only", async () => {
    await drawMenu();
    await act(async () => host.querySelector<HTMLButtonElement>("[aria-label='Attach context']")!.click());
    expect(groupNames()).toEqual(["Context"]);
  });
});

describe("composer keys", () => {
  const at = (screen: "busy" | "prompt") => ({ ...pane([]), composer: { ...pane([]).composer!, screen: { state: screen, reason: "r" } } });
  const called = () => backend.calls.filter(([name]) => ["composerQueue", "composerMove", "composerSend"].includes(name));

  it.each([
    ["Alt+Enter queues", { altKey: true }, true, "busy", [["composerQueue", { target: "pane-1", text: "next step", interrupt: false }]]],
    ["Alt+Shift+Enter queues at the head to interrupt first", { altKey: true, shiftKey: true }, true, "busy", [["composerQueue", { target: "pane-1", text: "next step", interrupt: true }], ["composerMove", { id: 41, index: 0 }]]],
    ["Alt+Shift+Enter at the prompt is a send", { altKey: true, shiftKey: true }, true, "prompt", [["composerSend", { target: "pane-1", text: "next step", force: false }]]],
    ["Enter sends when Enter sends", {}, true, "prompt", [["composerSend", { target: "pane-1", text: "next step", force: false }]]],
    ["Ctrl+Enter sends when Enter does not", { ctrlKey: true }, false, "prompt", [["composerSend", { target: "pane-1", text: "next step", force: false }]]],
    ["Enter adds a line when it does not send", {}, false, "prompt", []],
    ["Ctrl+Enter does nothing of its own when Enter sends", { ctrlKey: true }, true, "prompt", []],
  ] as const)("%s", async (_name, keys, enterToSend, screen, calls) => {
    await act(async () => root.render(<Composer target="pane-1" sessionId={7} pane={at(screen)} onChanged={() => undefined} bracketedPaste={() => true} enterToSend={enterToSend} />));
    type("next step");
    host.querySelector("textarea")!.focus();
    await act(async () => press("Enter", keys));
    expect(called()).toEqual(calls);
    expect(host.querySelector("textarea")!.value).toBe(calls.length ? "" : "next step");
  });

  it.each([
    ["at the prompt", "prompt", true, false, "Message Claude Code · Enter to send · Alt+Enter to queue · Ctrl+K for actions", "Send (Enter)"],
    ["while it works", "busy", false, false, "Claude Code is working · Ctrl+Enter queues a message · Alt+Shift+Enter interrupts first", "Send (Ctrl+Enter)"],
    ["with KESTRIX on", "busy", true, true, "KESTRIX task for Claude Code · Enter to start", "Send (Enter)"],
  ] as const)("the placeholder and the send tip %s", async (_name, screen, enterToSend, kestrix, placeholder, tip) => {
    await act(async () =>
      root.render(
        <Composer target="pane-1" sessionId={7} pane={at(screen)} onChanged={() => undefined} bracketedPaste={() => true} title="Claude Code" enterToSend={enterToSend} kestrix={kestrix} onKestrix={() => undefined} />,
      ),
    );
    expect(host.querySelector("textarea")!.placeholder).toBe(placeholder);
    expect(sendButton().title).toBe(tip);
  });
});

describe("composer KESTRIX toggle", () => {
  const draw = (kestrix: boolean, toggled: boolean[], entry = pane([])) =>
    act(async () =>
      root.render(<Composer target="pane-1" sessionId={7} pane={entry} onChanged={() => undefined} bracketedPaste={() => true} folder="/w/app" kestrix={kestrix} onKestrix={(on) => toggled.push(on)} />),
    );

  it.each([
    ["off with a stored command turns on", false, "npm test", [true], false],
    ["off without a command opens the settings instead", false, "", [], true],
    ["on turns off", true, "npm test", [false], false],
    ["on without a command turns off", true, "", [false], false],
  ])("a click when %s", async (_name, on, command, toggled, settingsOpen) => {
    backend.prefs.set("kestrix:/w/app", { command });
    const seen: boolean[] = [];
    await draw(on, seen);
    expect(kestrToggle().getAttribute("aria-pressed")).toBe(String(on));
    await act(async () => kestrToggle().click());
    expect(seen).toEqual(toggled);
    expect(kestrixDialog() !== null).toBe(settingsOpen);
  });

  it.each([
    [false, "Turn KESTRIX on", [true]],
    [true, "Turn KESTRIX off", [false]],
  ])("the actions menu toggles it too (on: %s)", async (on, label, toggled) => {
    backend.prefs.set("kestrix:/w/app", { command: "npm test" });
    const seen: boolean[] = [];
    await draw(on, seen);
    const menu = openMenu("kestrix");
    expect([...menu.querySelectorAll(".zv-actions-label")].map((e) => e.textContent)).toContain(label);
    fillInput(menu.querySelector("input")!, label);
    await act(async () => press("Enter"));
    expect(seen).toEqual(toggled);
  });

  it("its tip names the command while on, and says what it does while off", async () => {
    backend.prefs.set("kestrix:/w/app", { command: "make check" });
    await draw(true, []);
    expect(kestrToggle().title).toBe("KESTRIX on: verified with make check; click to turn off");
    backend.prefs.clear();
    act(() => root.unmount());
    root = createRoot(host);
    await draw(true, []);
    expect(kestrToggle().title).toBe("KESTRIX on: verified with (no command set); click to turn off");
    await draw(false, []);
    expect(kestrToggle().title).toBe("KESTRIX: ZUVO runs your tests after the agent and sends failures back");
  });

  it.each([
    ["without a command it asks for one and opens the settings", "", pane([]), "Set KESTRIX's verification command first.", true],
    ["without the agent running it says so", "npm test", { ...pane([]), composer: { ...pane([]).composer!, running: false } }, "KESTRIX needs the agent running in this pane.", false],
  ])("a send with KESTRIX on: %s, keeping the text", async (_name, command, entry, notice, settingsOpen) => {
    backend.prefs.set("kestrix:/w/app", { command });
    await draw(true, [], entry);
    type("fix the parser");
    await act(async () => sendButton().click());
    expect(backend.calls.filter(([name]) => ["kestrixStart", "composerSend", "composerQueue"].includes(name))).toEqual([]);
    expect(host.querySelector("[role=status]")!.textContent).toBe(notice);
    // Something the user can set right: amber, not the red of a failed command.
    expect(host.querySelector("[role=status]")!.getAttribute("data-kind")).toBe("warning");
    expect(kestrixDialog() !== null).toBe(settingsOpen);
    expect(host.querySelector("textarea")!.value).toBe("fix the parser");
  });

  it("Queue with KESTRIX on still queues a plain message", async () => {
    backend.prefs.set("kestrix:/w/app", { command: "npm test" });
    await draw(true, []);
    type("later");
    await act(async () => button("Queue").click());
    expect(backend.calls.filter(([name]) => name === "kestrixStart")).toEqual([]);
    expect(backend.calls.filter(([name]) => name === "composerQueue")).toHaveLength(1);
  });
});

describe("composer launch popovers", () => {
  const choice = (id: string, label: string, detail = "", disabled: string | null = null) => ({ id, label, detail, disabled });
  const controls = (patch: Partial<LaunchControls> = {}): LaunchControls & { applied: unknown[] } => {
    const applied: unknown[] = [];
    return {
      applied,
      agent: "Claude Code",
      model: null,
      effort: "high",
      mode: null,
      models: [choice("", "Default", "the agent's configured model"), choice("opus", "opus", "alias from Claude Code --help")],
      efforts: [choice("", "Auto", "the model's default"), choice("high", "High"), choice("max", "Maximum", "", "not in this version")],
      modes: [choice("", "Agent's own default", "no permission flags"), choice("plan", "Plan", "--permission-mode plan")],
      off: { model: null, effort: null, mode: null },
      policy: "Claude Code uses its own configured default.",
      apply: async (changes) => void applied.push(changes),
      ...patch,
    };
  };
  const draw = (launch: LaunchControls) =>
    act(async () => root.render(<Composer target="pane-1" sessionId={7} pane={pane([])} onChanged={() => undefined} bracketedPaste={() => true} launch={launch} paneActions={(open) => [{ id: "m", category: "Model", label: "Switch model…", run: () => open("model") }]} />));
  const pill = (label: string) => [...host.querySelectorAll<HTMLButtonElement>(".zv-pill")].find((b) => b.textContent === label)!;
  const dialog = (name: string) => host.querySelector<HTMLElement>(`[role=dialog][aria-label='${name}']`);
  const choiceButton = (label: string) => [...host.querySelectorAll<HTMLButtonElement>(".zv-launch-choice")].find((b) => b.querySelector(".zv-launch-label")!.textContent === label)!;

  it("the pills show the current settings, and a pick restarts through the pane and closes the popover", async () => {
    const launch = controls();
    await draw(launch);
    expect([...host.querySelectorAll(".zv-pill")].map((b) => b.textContent)).toEqual(["Default model", "High", "Default mode"]);
    expect(pill("Default model").title).toBe("Model: the agent's default");
    expect(pill("Default mode").title).toBe("Claude Code uses its own configured default.");
    await act(async () => pill("High").click());
    expect(dialog("Reasoning effort")).not.toBeNull();
    expect(choiceButton("High").getAttribute("aria-current")).toBe("true");
    press("Escape");
    expect(dialog("Reasoning effort")).toBeNull();
    await act(async () => pill("High").click());
    expect(choiceButton("Maximum").disabled).toBe(true);
    await act(async () => choiceButton("Auto").click());
    expect(launch.applied).toEqual([{ effort: null }]);
    expect(dialog("Reasoning effort")).toBeNull();
    await act(async () => pill("Default mode").click());
    expect(dialog("Execution mode")!.querySelector("strong")!.textContent).toBe(
      "Execution mode · Claude Code applies it at start (it can change inside the session); changing it here restarts the agent.",
    );
    await act(async () => choiceButton("Plan").click());
    expect(launch.applied).toEqual([{ effort: null }, { mode: "plan" }]);
  });

  it.each([
    ["a typed name", "  opus-4.5 ", { model: "opus-4.5" }],
    ["an empty field, for the default", "", { model: null }],
  ])("the model field uses %s", async (_name, typed, changes) => {
    const launch = controls({ model: "sonnet" });
    await draw(launch);
    await act(async () => pill("sonnet").click());
    const input = dialog("Model")!.querySelector("input")!;
    expect(input.value).toBe("sonnet");
    fillInput(input, typed);
    await act(async () => button("Use").click());
    expect(launch.applied).toEqual([changes]);
  });

  it("the pane's Switch model action opens the model popover, and a flag the agent lacks disables its pill with the reason", async () => {
    await draw(controls({ off: { model: null, effort: "Shelly has no reasoning-effort setting", mode: null } }));
    openMenu("switch model");
    await act(async () => press("Enter"));
    expect(dialog("Model")).not.toBeNull();
    expect(pill("High").disabled).toBe(true);
    expect(pill("High").title).toBe("Shelly has no reasoning-effort setting");
  });

  it("a failed restart shows in the notice line", async () => {
    await draw(controls({ apply: async () => Promise.reject(new Error("the agent did not stop")) }));
    await act(async () => pill("Default model").click());
    await act(async () => choiceButton("opus").click());
    expect(host.querySelector("[role=status]")!.textContent).toBe("the agent did not stop");
    expect(host.querySelector("[role=status]")!.getAttribute("data-kind")).toBe("error");
  });

  it("the KESTRIX settings tell what to do about effort for the agent", async () => {
    await act(async () =>
      root.render(<Composer target="pane-1" sessionId={7} pane={pane([])} onChanged={() => undefined} bracketedPaste={() => true} launch={controls({ effort: "max" })} onKestrix={() => undefined} />),
    );
    await act(async () => kestrToggle().click());
    expect(kestrixDialog()!.textContent).toContain("Deep reasoning: the effort setting is already at Maximum.");
  });
});

describe("composer status line and running agents", () => {
  const agents = [
    { sessionId: 7, agentId: "claude", title: "Claude Code", activity: "Working", startedMs: 0, folder: "app", colour: "var(--zv-engine-claude)" },
    { sessionId: 9, agentId: "codex", title: "Codex", activity: "Ready", startedMs: 30_000, folder: "lib", colour: "var(--zv-engine-codex)" },
  ];
  let revealed: number[];
  let stopped: number[];
  const drawStatus = (entry: Omit<PaneEntry, "target"> | null, sessionId: number | null = 7) =>
    act(async () =>
      root.render(
        <Composer
          target="pane-1"
          sessionId={sessionId}
          pane={entry}
          onChanged={() => undefined}
          bracketedPaste={() => true}
          startedMs={0}
          engineColour="var(--zv-engine-claude)"
          running={{ agents, reveal: (id) => revealed.push(id), stop: (id) => stopped.push(id) }}
        />,
      ),
    );
  const status = () => host.querySelector("[data-testid=composer-status]")!;
  const list = () => host.querySelector<HTMLElement>("[role=dialog][aria-label='Running agents']");
  const withScreen = (state: "prompt" | "busy" | "dialog", running = true) => ({ ...pane([]), composer: { ...pane([]).composer!, running, screen: { state, reason: "" } } });

  beforeEach(() => {
    revealed = [];
    stopped = [];
    vi.useFakeTimers({ now: 150_000, toFake: ["Date", "setTimeout", "clearTimeout"] });
  });
  afterEach(() => vi.useRealTimers());

  it("says what sending does from the pane's screen, and the box turns amber only while the agent works", async () => {
    await drawStatus(withScreen("busy"));
    expect(status().querySelector(".zv-composer-status-text")!.textContent).toBe("Working: Enter queues, Alt+Shift+Enter interrupts first");
    expect(host.querySelector("textarea")!.hasAttribute("data-working")).toBe(true);
    await drawStatus(withScreen("prompt"));
    expect(status().querySelector(".zv-composer-status-text")!.textContent).toBe("At its prompt");
    expect(host.querySelector("textarea")!.hasAttribute("data-working")).toBe(false);
    // A busy reading left over from a stopped agent is not work in progress.
    await drawStatus(withScreen("busy", false));
    expect(status().querySelector(".zv-composer-status-text")!.textContent).toBe("Agent not running. Messages are queued until it runs in this pane.");
    expect(host.querySelector("textarea")!.hasAttribute("data-working")).toBe(false);
    expect(host.querySelector(".zv-composer-age")).toBeNull();
    await drawStatus(withScreen("prompt"), null);
    expect(status().querySelector(".zv-composer-status-text")!.textContent).toBe("Agent not running. Messages are queued until it runs in this pane.");
  });

  it("shows the agent's running time, the engine's focus colour and the running count", async () => {
    await drawStatus(withScreen("prompt"));
    const age = host.querySelector<HTMLElement>(".zv-composer-age")!;
    expect(shownText(age)).toBe("2m");
    expect(age.title).toBe("Time since this agent started");
    expect(host.querySelector<HTMLElement>("[data-testid=composer]")!.style.getPropertyValue("--zv-composer-focus")).toBe("var(--zv-engine-claude)");
    expect(button("2 agents")).toBeDefined();
  });

  it("the running time redraws when its text changes, by the second in the first minute and by the minute after", async () => {
    vi.setSystemTime(58_500);
    await drawStatus(withScreen("prompt"));
    const age = () => shownText(host.querySelector(".zv-composer-age")!);
    expect(age()).toBe("58s");
    await act(async () => vi.advanceTimersByTime(500));
    expect(age()).toBe("59s");
    await act(async () => vi.advanceTimersByTime(1000));
    expect(age()).toBe("1m");
    await act(async () => vi.advanceTimersByTime(59_000));
    expect(age()).toBe("1m");
    await act(async () => vi.advanceTimersByTime(1000));
    expect(age()).toBe("2m");
    expect(vi.getTimerCount()).toBe(1);
  });

  it("the count opens the list; a row reveals its agent and closes the list, the square stops it", async () => {
    await drawStatus(withScreen("prompt"));
    await act(async () => button("2 agents").click());
    expect(list()!.querySelector(".zv-running-agents-count")!.textContent).toBe("2 running agents (exited and disconnected sessions are not counted)");
    const rows = [...list()!.querySelectorAll("li")];
    expect(rows.map((r) => [r.querySelector(".zv-running-agent-title")!.textContent, r.querySelector(".zv-running-agent-detail")!.textContent])).toEqual([
      ["Claude Code", "#7 · claude · Working · 2m · app"],
      ["Codex", "#9 · codex · Ready · 2m · lib"],
    ]);
    await act(async () => host.querySelector<HTMLButtonElement>("[aria-label='Stop Codex']")!.click());
    expect(stopped).toEqual([9]);
    expect(list()).not.toBeNull();
    await act(async () => rows[1].querySelector<HTMLButtonElement>(".zv-running-agent")!.click());
    expect(revealed).toEqual([9]);
    expect(list()).toBeNull();
  });

  it("the View active agents action opens the list, and Escape closes it back to the message box", async () => {
    await drawStatus(withScreen("prompt"));
    openMenu("view active agents");
    await act(async () => press("Enter"));
    expect(list()).not.toBeNull();
    expect(list()!.contains(document.activeElement)).toBe(true);
    press("Escape");
    expect(list()).toBeNull();
    expect(document.activeElement).toBe(host.querySelector("textarea"));
  });

  it("the history toggle shows what was sent, or says nothing was", async () => {
    await drawStatus(withScreen("prompt"));
    await act(async () => button("History").click());
    expect(host.querySelector(".zv-composer-history-empty")!.textContent).toBe("Nothing sent from this composer yet.");
    await drawStatus({ ...withScreen("prompt"), composer: { ...withScreen("prompt").composer, history: [message(3, "done before", "sent")] } });
    expect(host.querySelector(".zv-composer-history-empty")).toBeNull();
    expect(host.querySelector("[data-testid=composer-history]")!.textContent).toContain("done before");
    expect(button("History (1)").title).toBe("Sent and cancelled messages");
  });
});
