import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

const menus = vi.hoisted(() => ({ items: [] as Array<{ label: string; run: () => void }> }));
vi.mock("../../src/ipc/api", () => ({ api: {} }));
vi.mock("../../src/ui/contextMenu", () => ({
  openMenuAt: (_x: number, _y: number, items: Array<{ label: string; run: () => void }>) => void (menus.items = items),
}));

import { commands } from "../../src/commands/registry";
import { DictationStatusItem } from "../../src/voice/DictationStatusItem";
import { dictationStore } from "../../src/voice/dictationStore";
import { initialDictationState, type DictationInfo } from "../../src/voice/dictationState";

// The status item before a key is set: its menu, and where "Voice Settings" leads.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  dictationStore.set(initialDictationState);
});

const info = (tazuliHasKey: boolean): DictationInfo => ({
  listening: false, working: 0, take: 0, hasKey: false, tazuliHasKey, tazuliRunning: false,
  hotkey: "ctrl+shift+win", hotkeyAvailable: true, dictionary: "/d/voice/dictionary.json",
});

describe("the dictation status item before a key is set", () => {
  it.each([
    [false, ["Set Groq API Key…", "Voice Settings"]],
    [true, ["Set Groq API Key…", "Use Tazuli's Key and Dictionary", "Voice Settings"]],
  ])("offers the set-up (Tazuli has a key: %s) and opens the settings filtered to voice", async (tazuli, labels) => {
    const opened: unknown[][] = [];
    commands.register([{ id: "workbench.action.openSettings", title: "Open Settings", run: (_target, ...args) => void opened.push(args) }]);
    dictationStore.set({ ...initialDictationState, info: info(tazuli) });
    host = document.body.appendChild(document.createElement("div"));
    root = createRoot(host);
    act(() => root!.render(<DictationStatusItem />));
    const button = host.querySelector<HTMLButtonElement>('[data-status="dictation"]')!;
    expect(button.textContent).toBe(" Dictation: set up");
    act(() => button.click());
    expect(menus.items.map((item) => item.label)).toEqual(labels);
    await act(async () => menus.items.find((item) => item.label === "Voice Settings")!.run());
    expect(opened).toEqual([["voice."]]);
  });
});
