import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ComposerMessage, PaneEntry } from "../../src/ipc/composerTypes";

// The composer drawn from the pane state it is handed (the agent activity's read of pane_states),
// asking for a fresh read after each change it makes.

const backend = vi.hoisted(() => ({ calls: [] as [string, unknown][] }));
vi.mock("../../src/ipc/api", () => {
  const composer = new Proxy(
    {},
    {
      get: (_t, name: string) => async (args: unknown) => {
        backend.calls.push([name, args]);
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
      core: { prefsGet: record("prefsGet", null), prefsSet: record("prefsSet", null) },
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

const { Composer } = await import("../../src/composer/Composer");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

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

const sendButton = () => [...host.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === "Send")!;

beforeEach(() => {
  backend.calls = [];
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
    // The folder's KESTRIX settings are read for the popover (no folder open: the "-" key).
    expect(backend.calls).toEqual([["composerBind", { target: "pane-1", sessionId: 7 }], ["prefsGet", { key: "kestrix:-" }]]);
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
    dialogs.answers = ["md", choice];
    dialogs.asked = [];
    await draw({ ...pane([]), composer: { ...pane([]).composer!, history: [message(5, "use sk-ant-api03-a1B2c3D4e5F6g7H8i9J0xyz please", "sent")] } }, undefined);
    await act(async () => host.querySelector<HTMLButtonElement>("[aria-label='Export conversation']")!.click());
    expect(dialogs.asked[1]).toBe(
      "Possible secrets found: Anthropic key × 1, GitHub token × 1. Redacting replaces them with [REDACTED]. Exports are saved where you choose and stay on this machine.",
    );
    const saves = backend.calls.filter(([name]) => name === "exportSave").map(([, args]) => args as { defaultName: string; content: string });
    if (tokenKept === null) return void expect(saves).toEqual([]);
    expect(saves).toHaveLength(1);
    expect(saves[0].defaultName).toBe("Agent.md");
    expect(saves[0].content.includes("ghp_a1B2c3D4e5F6g7H8i9J0a1B2c3D4e5F6")).toBe(tokenKept);
    expect(saves[0].content.includes("sk-ant-api03-")).toBe(tokenKept);
  });

  it("offers one review for a passed run started with the review on, and starts it when accepted", async () => {
    const started: string[] = [];
    const props = (entry: Omit<PaneEntry, "target">) => (
      <Composer target="pane-1" sessionId={7} pane={entry} onChanged={() => undefined} agent={{ name: "Claude Code", hasModes: true }} onStartReview={(task) => started.push(task)} bracketedPaste={() => true} />
    );
    const run = (phase: "working" | "passed", startedMs: number) => ({
      ...pane([]),
      kestr: { target: "pane-1", sessionId: 7, config: { command: "npm test", maxRounds: 1, timeoutSecs: 600, focus: "general" as const }, task: "fix it", phase, round: 0, startedMs, endedMs: null, verifications: [], awaiting: null, note: null },
    });
    await act(async () => root.render(props(pane([]))));
    type("fix it");
    await act(async () => host.querySelector<HTMLButtonElement>("[aria-label='Verified run']")!.click());
    const command = host.querySelector<HTMLInputElement>("[aria-label='Verification command']")!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setter.call(command, "npm test");
      command.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => host.querySelector<HTMLInputElement>(".zv-kestrix-check input")!.click());
    await act(async () => [...host.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === "Start verified run")!.click());
    expect(backend.calls.some(([name]) => name === "kestrixStart")).toBe(true);
    // The settings are kept for the folder (none open here), the review choice with them.
    expect(backend.calls.filter(([name]) => name === "prefsSet")).toEqual([
      ["prefsSet", { key: "kestrix:-", value: { command: "npm test", maxRounds: 2, timeoutSecs: 600, focus: "general", review: true } }],
    ]);
    dialogs.asked = [];
    dialogs.answers = ["yes"];
    await act(async () => root.render(props(run("working", 100))));
    expect(dialogs.asked).toEqual([]);
    await act(async () => root.render(props(run("passed", 100))));
    await act(async () => root.render(props({ ...run("passed", 100) })));
    expect(dialogs.asked).toHaveLength(1);
    expect(dialogs.asked[0]).toMatch(/^Start an independent review\? KESTRIX verified the work with `npm test`\. .*\(plan mode\)/);
    expect(started).toHaveLength(1);
    expect(started[0]).toContain("They were made for this task:\nfix it\n\n");
  });

  it("offers nothing when the run was started without the review", async () => {
    dialogs.asked = [];
    const passed = { ...pane([]), kestr: { target: "pane-1", sessionId: 7, config: { command: "npm test", maxRounds: 1, timeoutSecs: 600, focus: "general" as const }, task: "t", phase: "passed" as const, round: 0, startedMs: 5, endedMs: 9, verifications: [], awaiting: null, note: null } };
    await act(async () =>
      root.render(<Composer target="pane-1" sessionId={7} pane={passed} onChanged={() => undefined} agent={{ name: "Claude Code", hasModes: true }} onStartReview={() => undefined} bracketedPaste={() => true} />),
    );
    expect(dialogs.asked).toEqual([]);
  });
});
