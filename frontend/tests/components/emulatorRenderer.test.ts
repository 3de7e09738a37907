import { beforeEach, describe, expect, it, vi } from "vitest";

// The emulator's renderer against stand-ins for xterm.js and its WebGL add-on: a context that cannot
// be made, one that is lost, and the cap on live contexts.

const gl = vi.hoisted(() => ({ failNext: false, live: [] as { lose(): void; disposed: boolean }[] }));

vi.mock("../../src/components/loaders", () => {
  class Addon {
    activate() {}
    dispose() {}
  }
  class WebglAddon {
    disposed = false;
    private lost: (() => void)[] = [];
    onContextLoss(f: () => void) {
      this.lost.push(f);
    }
    activate() {
      if (gl.failNext) {
        gl.failNext = false;
        throw new Error("no WebGL context");
      }
      gl.live.push(this);
    }
    lose() {
      for (const f of this.lost) f();
    }
    dispose() {
      this.disposed = true;
      gl.live = gl.live.filter((a) => a !== this);
    }
  }
  class Terminal {
    disposed = false;
    unicode = { activeVersion: "" };
    constructor(readonly options: unknown) {}
    loadAddon(addon: { activate(t: unknown): void }) {
      addon.activate(this);
    }
    textarea: HTMLTextAreaElement | undefined;
    open(parent: HTMLElement) {
      this.textarea = parent.appendChild(document.createElement("textarea"));
    }
    dispose() {
      this.disposed = true;
    }
  }
  const xterm = { Terminal, FitAddon: Addon, SearchAddon: Addon, Unicode11Addon: Addon, WebLinksAddon: Addon, WebglAddon };
  return { loadXterm: async () => xterm };
});
vi.mock("../../src/ipc/api", () => ({ api: { workspace: { appStartupInfo: async () => ({ terminalRenderer: null }) } } }));
vi.mock("../../src/settings/useSettings", () => ({ setting: () => undefined }));

const { createEmulator, STILL_CURSOR_CLASS } = await import("../../src/components/emulator");
const { ContextBudget } = await import("../../src/components/webglBudget");

beforeEach(() => {
  gl.failNext = false;
  gl.live = [];
});

describe("the terminal renderer", () => {
  it("draws with WebGL and gives its context back when the pane closes", async () => {
    const contexts = new ContextBudget(4);
    const host = document.createElement("div");
    const emulator = await createEmulator(host, { contexts });
    expect(host.dataset.renderer).toBe("webgl");
    expect(contexts.inUse).toBe(1);
    emulator.dispose();
    expect(contexts.inUse).toBe(0);
    expect(gl.live).toHaveLength(0);
    expect((emulator.term as unknown as { disposed: boolean }).disposed).toBe(true);
  });

  it("falls back to the DOM renderer when no context can be made, or the context is lost", async () => {
    const contexts = new ContextBudget(4);
    gl.failNext = true;
    const failed = document.createElement("div");
    await createEmulator(failed, { contexts });
    expect(failed.dataset.renderer).toBe("dom");
    expect(contexts.inUse).toBe(0);

    const lost = document.createElement("div");
    await createEmulator(lost, { contexts });
    expect(lost.dataset.renderer).toBe("webgl");
    gl.live[0].lose();
    expect(lost.dataset.renderer).toBe("dom");
    expect(contexts.inUse).toBe(0);
    expect(gl.live).toHaveLength(0);
  });

  it("panes beyond the cap draw with the DOM renderer and take a context once one is free", async () => {
    const contexts = new ContextBudget(2);
    const hosts = [0, 1, 2].map(() => document.createElement("div"));
    const emulators = [];
    for (const host of hosts) emulators.push(await createEmulator(host, { contexts }));
    expect(hosts.map((h) => h.dataset.renderer)).toEqual(["webgl", "webgl", "dom"]);
    emulators[0].dispose();
    emulators[2].setRenderer("webgl");
    expect(hosts[2].dataset.renderer).toBe("webgl");
    expect(contexts.inUse).toBe(2);
    emulators[1].setRenderer("dom");
    expect(contexts.inUse).toBe(1);
  });
});

describe("the terminal cursor at rest", () => {
  it("stops blinking while the page's carets rest and blinks again when the user is back; an agent's own cursor never blinks", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { installCaretRest, CARET_REST_MS, UNSEEN_CARET_ATTRIBUTE } = await import("../../src/ui/caretRest");
    installCaretRest();
    const contexts = new ContextBudget(4);
    const shell = await createEmulator(document.createElement("div"), { contexts });
    const agent = await createEmulator(document.createElement("div"), { contexts, agentCursor: true });
    const blinks = () => [shell, agent].map((e) => e.term.options.cursorBlink);
    expect(blinks()).toEqual([true, false]);
    // Their input fields' own carets are hidden: the window may hold them at rest.
    expect([shell, agent].map((e) => e.term.textarea?.hasAttribute(UNSEEN_CARET_ATTRIBUTE))).toEqual([true, true]);

    vi.advanceTimersByTime(CARET_REST_MS);
    expect(blinks()).toEqual([false, false]);
    // A terminal opened during the rest holds still from the start.
    const late = await createEmulator(document.createElement("div"), { contexts });
    expect(late.term.options.cursorBlink).toBe(false);

    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    expect([...blinks(), late.term.options.cursorBlink]).toEqual([true, false, true]);

    // A closed terminal is left alone.
    late.dispose();
    vi.advanceTimersByTime(CARET_REST_MS);
    expect([...blinks(), late.term.options.cursorBlink]).toEqual([false, false, true]);
    vi.useRealTimers();
  });

  it("under the DOM renderer holds still by a class on its container, never by the option, which would restyle the page", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { installCaretRest, CARET_REST_MS } = await import("../../src/ui/caretRest");
    installCaretRest();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    const host = document.createElement("div");
    const shell = await createEmulator(host, { contexts: new ContextBudget(0) });
    expect(host.dataset.renderer).toBe("dom");
    const seen = () => [shell.term.options.cursorBlink, host.classList.contains(STILL_CURSOR_CLASS)];
    expect(seen()).toEqual([true, false]);
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(seen()).toEqual([true, true]);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    expect(seen()).toEqual([true, false]);
    shell.hideCursor(true);
    expect(seen()).toEqual([true, true]);
    shell.hideCursor(false);
    expect(seen()).toEqual([true, false]);
    shell.dispose();

    // A WebGL renderer lost at rest leaves the DOM renderer blinking by its CSS, held by the class.
    const other = document.createElement("div");
    const moved = await createEmulator(other, { contexts: new ContextBudget(1) });
    expect(other.dataset.renderer).toBe("webgl");
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(moved.term.options.cursorBlink).toBe(false);
    moved.setRenderer("dom");
    expect([moved.term.options.cursorBlink, other.classList.contains(STILL_CURSOR_CLASS)]).toEqual([true, true]);
    moved.dispose();
    vi.useRealTimers();
  });

  it("holds still while the cursor is out of sight, and takes up the rest's state when it is seen again", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { installCaretRest, CARET_REST_MS } = await import("../../src/ui/caretRest");
    installCaretRest();
    const key = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));
    key();
    const shell = await createEmulator(document.createElement("div"), { contexts: new ContextBudget(4) });
    const blink = () => shell.term.options.cursorBlink;
    expect(blink()).toBe(true);
    shell.hideCursor(true);
    expect(blink()).toBe(false);
    key();  // the user at the keyboard does not bring back a blink nobody sees
    expect(blink()).toBe(false);
    shell.hideCursor(false);
    expect(blink()).toBe(true);

    // Seen again during the rest, it holds still until the user is back.
    shell.hideCursor(true);
    vi.advanceTimersByTime(CARET_REST_MS);
    shell.hideCursor(false);
    expect(blink()).toBe(false);
    key();
    expect(blink()).toBe(true);

    shell.dispose();
    shell.hideCursor(true);
    expect(blink()).toBe(true);
    vi.useRealTimers();
  });
});
