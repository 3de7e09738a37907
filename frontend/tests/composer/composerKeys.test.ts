// @vitest-environment node
import { describe, expect, it } from "vitest";
import { enterAction, sendKey } from "../../src/composer/composerKeys";

// What each Enter does with the user's "Enter sends" setting on and off.

const keys = (mods: string) => ({
  key: "Enter",
  altKey: mods.includes("alt"),
  shiftKey: mods.includes("shift"),
  ctrlKey: mods.includes("ctrl"),
  metaKey: mods.includes("meta"),
});

describe("composer keys", () => {
  it.each([
    // modifiers, with enterToSend on, with it off
    ["", "send", null],
    ["shift", null, null],
    ["ctrl", null, "send"],
    ["meta", null, "send"],
    ["ctrl+shift", null, null],
    ["alt", "queue", "queue"],
    ["alt+shift", "interrupt", "interrupt"],
    ["alt+ctrl", "queue", "queue"],
  ])("Enter with %j: %s when Enter sends, %s when Ctrl+Enter sends", (mods, on, off) => {
    expect(enterAction(keys(mods), true)).toBe(on);
    expect(enterAction(keys(mods), false)).toBe(off);
  });

  it("other keys keep their own behaviour", () => {
    expect(enterAction({ ...keys("ctrl"), key: "k" }, true)).toBeNull();
    expect(enterAction({ ...keys(""), key: "a" }, false)).toBeNull();
  });

  it("names the key that sends", () => {
    expect(sendKey(true)).toBe("Enter");
    expect(sendKey(false)).toBe("Ctrl+Enter");
  });
});
