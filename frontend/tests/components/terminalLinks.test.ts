import { afterEach, describe, expect, it, vi } from "vitest";

// Links in terminal output open only through the checked opener, only on Ctrl+click, and never
// through the emulator's own window.open path; the emulator gets both handlers.

const opener = vi.hoisted(() => ({ shellOpenExternal: vi.fn(), appStartupInfo: vi.fn() }));
vi.mock("../../src/ipc/api", () => ({ api: { workspace: opener } }));

// The emulator stand-in records what it was built with.
const built = vi.hoisted(() => ({ options: null as Record<string, unknown> | null, webLinks: [] as unknown[][] }));
vi.mock("../../src/components/loaders", () => {
  class Addon {
    activate() {}
    dispose() {}
    onContextLoss() {}
  }
  return {
    loadXterm: async () => ({
      Terminal: class {
        unicode = { activeVersion: "" };
        constructor(readonly options: Record<string, unknown>) {
          built.options = options;
        }
        loadAddon() {}
        open() {}
        dispose() {}
      },
      FitAddon: Addon,
      SearchAddon: Addon,
      Unicode11Addon: Addon,
      WebglAddon: Addon,
      WebLinksAddon: class extends Addon {
        constructor(...args: unknown[]) {
          super();
          built.webLinks.push(args);
        }
      },
    }),
  };
});

const { createEmulator } = await import("../../src/components/emulator");
const { uiStore } = await import("../../src/ui/useUi");

type Open = (event: MouseEvent, url: string) => void;
const click = (init: MouseEventInit = {}) => new MouseEvent("click", init);
const URL = "https://example.com/docs?q=1";

afterEach(() => {
  opener.shellOpenExternal.mockReset();
  vi.restoreAllMocks();
});

describe("terminal links", () => {
  it("open hyperlinks and plain URLs through shell_open_external on Ctrl+click only", async () => {
    opener.appStartupInfo.mockResolvedValue({ terminalRenderer: "dom" });
    opener.shellOpenExternal.mockResolvedValue(null);
    const windowOpen = vi.spyOn(window, "open").mockReturnValue(null);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const container = document.createElement("div");
    await createEmulator(container);

    const handler = built.options?.linkHandler as { activate: Open; allowNonHttpProtocols?: boolean } | undefined;
    expect(handler).toBeDefined();
    expect(handler?.allowNonHttpProtocols).toBeFalsy();
    const [webLinksOpen] = built.webLinks.at(-1) as [Open];
    for (const [name, open] of [["hyperlink", handler!.activate], ["plain URL", webLinksOpen]] as const) {
      opener.shellOpenExternal.mockClear();
      open(click(), URL);
      open(click({ shiftKey: true, altKey: true }), URL);
      expect(opener.shellOpenExternal, name).not.toHaveBeenCalled();
      open(click({ ctrlKey: true }), URL);
      expect(opener.shellOpenExternal, name).toHaveBeenCalledExactlyOnceWith({ url: URL });
    }
    expect(windowOpen).not.toHaveBeenCalled();
    expect(confirm).not.toHaveBeenCalled();
  });

  it("hint at Ctrl+click while a link is under the mouse, and say when the opener refuses", async () => {
    opener.shellOpenExternal.mockRejectedValue({ kind: "InvalidInput", message: "only http and https links open" });
    const container = document.createElement("div");
    await createEmulator(container);
    const handler = built.options?.linkHandler as { activate: Open; hover: Open; leave: Open };
    const [, webLinks] = built.webLinks.at(-1) as [Open, { hover: Open; leave: Open }];
    for (const { hover, leave } of [handler, webLinks]) {
      hover(new MouseEvent("mousemove"), URL);
      expect(container.title).toBe(`Ctrl+click to open ${URL}`);
      leave(new MouseEvent("mouseleave"), URL);
      expect(container.hasAttribute("title")).toBe(false);
    }
    handler.activate(click({ ctrlKey: true }), URL);
    await vi.waitFor(() => expect(uiStore.get().toasts.map((t) => t.message)).toContain("Could not open link: only http and https links open"));
  });
});
