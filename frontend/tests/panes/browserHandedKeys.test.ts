import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { commands } from "../../src/commands/registry";
import { installKeyHandler } from "../../src/commands/keyHandler";
import { pressHandedKey } from "../../src/panes/browser/handedKeys";

// Keys in a Browser pane's page go to the page; the chords it hands back run as window keys.
describe("keys of a Browser pane's page", () => {
  const palette = vi.fn();
  const save = vi.fn();
  let uninstall: () => void;
  beforeEach(() => {
    commands.register([
      { id: "workbench.action.showCommands", title: "palette", keybinding: "ctrl+shift+p", run: palette },
      { id: "workbench.action.files.save", title: "save", keybinding: "ctrl+s", run: save },
    ]);
    uninstall = installKeyHandler({ quickInputOpen: () => false, overlay: { isOpen: () => false, close: () => undefined }, zoomIn: () => undefined, zoomOut: () => undefined });
    document.body.innerHTML = `<div class="zv-browser"><canvas data-browser-page="b1" tabindex="0"></canvas></div><input id="field">`;
  });
  afterEach(() => {
    uninstall();
    commands.unregister(["workbench.action.showCommands", "workbench.action.files.save"]);
    palette.mockClear();
    save.mockClear();
  });

  const press = (target: Element, code: string, mods: { ctrlKey?: boolean; shiftKey?: boolean }) => {
    const event = new KeyboardEvent("keydown", { code, key: code.slice(3).toLowerCase(), bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
    return event;
  };

  it("leaves every key in the page to the page, the workbench's chords too", () => {
    const canvas = document.querySelector("canvas")!;
    const reached: string[] = [];
    canvas.addEventListener("keydown", (e) => reached.push(e.code));
    const chord = press(canvas, "KeyP", { ctrlKey: true, shiftKey: true });
    press(canvas, "KeyS", { ctrlKey: true });
    expect(reached).toEqual(["KeyP", "KeyS"]);
    expect(chord.defaultPrevented).toBe(false);
    expect(palette).not.toHaveBeenCalled();
    expect(save).not.toHaveBeenCalled();
  });

  it("runs a chord the page handed back, as a key of the window", async () => {
    pressHandedKey({ code: "KeyP", ctrl: true, shift: true, alt: false });
    await Promise.resolve();
    expect(palette).toHaveBeenCalledTimes(1);
    pressHandedKey({ code: "KeyP", ctrl: true, shift: false, alt: false });
    pressHandedKey({});
    await Promise.resolve();
    expect(palette).toHaveBeenCalledTimes(1);
  });

  it("keeps the workbench's chords outside the page", () => {
    press(document.getElementById("field")!, "KeyS", { ctrlKey: true });
    expect(save).toHaveBeenCalledTimes(1);
  });
});
