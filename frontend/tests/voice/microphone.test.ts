// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ list: vi.fn(), stored: [] as unknown[], picked: null as string | null, offered: [] as unknown[] }));

vi.mock("../../src/ipc/api", () => ({
  api: {
    voice: { dictationMicrophones: () => calls.list() },
    core: { settingsSetUser: async (args: unknown) => void calls.stored.push(args) },
  },
}));
vi.mock("../../src/ui/dialogs", () => ({
  pick: async (items: Array<{ id: string; label: string; current?: boolean }>) => {
    calls.offered = items.map((item) => [item.label, item.current ?? false]);
    return items.find((item) => item.label === calls.picked) ?? null;
  },
}));

import { settingsStore } from "../../src/settings/useSettings";
import { uiStore } from "../../src/ui/useUi";
import { pickMicrophone } from "../../src/voice/microphone";

function withSetting(value: string | undefined): void {
  const user: Record<string, string> = value === undefined ? {} : { "voice.dictation.microphone": value };
  settingsStore.set({ ...settingsStore.get(), user, effective: user });
}

beforeEach(() => {
  calls.stored = [];
  calls.offered = [];
  calls.list.mockResolvedValue(["Headset", "USB Microphone"]);
  uiStore.update({ toasts: [] });
});

describe("pickMicrophone", () => {
  it.each([
    ["a device is stored", undefined, "USB Microphone", "USB Microphone", [["The system's default microphone", true], ["Headset", false], ["USB Microphone", false]]],
    ["the default clears the setting", "Headset", "The system's default microphone", null, [["The system's default microphone", false], ["Headset", true], ["USB Microphone", false]]],
  ])("%s", async (_case, current, picked, stored, offered) => {
    withSetting(current);
    calls.picked = picked;
    await pickMicrophone();
    expect(calls.offered).toEqual(offered);
    expect(calls.stored).toEqual([{ key: "voice.dictation.microphone", value: stored }]);
  });

  it("stores nothing when the picker is dismissed", async () => {
    calls.picked = null;
    await pickMicrophone();
    expect(calls.stored).toEqual([]);
  });

  it("says why when the sound server cannot be asked", async () => {
    calls.list.mockRejectedValue(new Error("no sound server"));
    await pickMicrophone();
    expect(uiStore.get().toasts.map((toast) => toast.message)).toEqual(["The microphones were not listed: no sound server"]);
    expect(calls.offered).toEqual([]);
  });
});
