import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ComposerMessage, PaneEntry } from "../../src/composer/types";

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
  return { api: { composer } };
});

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
});
