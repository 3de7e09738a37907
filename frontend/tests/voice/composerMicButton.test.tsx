import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ log: [] as string[] }));
vi.mock("../../src/ipc/api", () => ({
  api: { voice: { dictationToggle: async () => void calls.log.push("toggle") } },
}));

import { DictationButton, provideDictationButton } from "../../src/ui/dictationButton";
import { ComposerMicButton } from "../../src/voice/ComposerMicButton";
import { dictationStore } from "../../src/voice/dictationStore";
import { initialDictationState, type DictationPhase } from "../../src/voice/dictationState";

// The composers' microphone as drawn through the slot voice fills.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;

function draw(): HTMLButtonElement | null {
  host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(<DictationButton focusInput={() => void calls.log.push("focus")} />));
  return host.querySelector("button");
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  calls.log = [];
  dictationStore.set(initialDictationState);
});

describe("the composer's microphone", () => {
  it("is not drawn until voice provides it", () => {
    expect(draw()).toBeNull();
  });

  it.each<[DictationPhase, string, string[], boolean]>([
    ["idle", "Dictate (or hold Ctrl+Shift+Space in any window)", ["focus", "toggle"], false],
    ["listening", "Done: type what I said", ["toggle"], false],
    ["working", "Dictate (or hold Ctrl+Shift+Space in any window)", ["focus", "toggle"], true],
  ])("while %s", async (phase, title, clicked, spins) => {
    provideDictationButton(ComposerMicButton);
    dictationStore.set({ ...initialDictationState, phase, info: { hotkey: "ctrl+shift+space" } as never });
    const button = draw()!;
    expect(button.title).toBe(title);
    expect(button.querySelector(".zv-dictation-spin") !== null).toBe(spins);
    await act(async () => button.click());
    expect(calls.log).toEqual(clicked);
  });

  it("keeps the keyboard where it is when pressed", () => {
    provideDictationButton(ComposerMicButton);
    const button = draw()!;
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    button.dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
  });
});
