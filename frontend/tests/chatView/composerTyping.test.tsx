import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: () => pending });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
const chosen = vi.hoisted(() => ({ id: "status" }));
vi.mock("../../src/ui/dialogs", async (original) => ({ ...(await original<typeof import("../../src/ui/dialogs")>()), pick: async () => chosen }));
import { Composer } from "../../src/chatView/Composer";
import type { ChatCommand } from "../../src/chatView/chatCommands";
import { nextFrames, typeKeys } from "../fixtures/typing";

// A fast typist in the chat's message box: keys that follow a completion at once land where typed.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const COMMANDS: ChatCommand[] = [
  { name: "review", description: "Review the changes", hint: "", local: false },
  { name: "status", description: "Show the agent", hint: "", local: true },
];

let host: HTMLDivElement;
let root: Root | null = null;

function draw(): HTMLTextAreaElement {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  const none = () => undefined;
  act(() =>
    root!.render(
      <Composer agentId="a1" agentName="Claude Code" live working={false} model={null} mode={null} effort={null} commands={COMMANDS} worktree={false}
        onSend={async () => null} onInterrupt={none} onModel={none} onMode={none} onEffort={none} />,
    ),
  );
  const field = host.querySelector("textarea");
  if (!field) throw new Error("no message box");
  field.focus();
  return field;
}

function press(field: HTMLTextAreaElement, key: string): void {
  act(() => {
    field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
});

describe("the chat composer under a fast typist", () => {
  it("keeps keys typed right after a completion behind it, before and after the next frame", async () => {
    const field = draw();
    typeKeys("/re");
    press(field, "Tab");
    typeKeys("now");
    await nextFrames();
    typeKeys(" please");
    expect(field.value).toBe("/review now please");
    expect(field.selectionStart).toBe(field.value.length);
  });

  it("puts the caret behind a completion made in the middle of the text", async () => {
    const field = draw();
    typeKeys("tail");
    act(() => field.setSelectionRange(0, 0));
    typeKeys("/rev");
    press(field, "Tab");
    await nextFrames();
    typeKeys("x");
    expect(field.value).toBe("/review xtail");
  });

  it("keeps keys typed right after a command picked from the list", async () => {
    const field = draw();
    const button = host.querySelector<HTMLButtonElement>('button[aria-label="Claude Code commands (/)"]')!;
    await act(async () => button.click());
    typeKeys("now");
    await nextFrames();
    typeKeys("!");
    expect(field.value).toBe("/status now!");
  });
});
