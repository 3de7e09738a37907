import { describe, expect, it, vi } from "vitest";
import { Terminal } from "@xterm/xterm";

vi.mock("../../src/ipc/api", () => ({ api: { workspace: { appStartupInfo: async () => ({ terminalRenderer: null }) } } }));
vi.mock("../../src/settings/useSettings", () => ({ setting: () => undefined }));

const { quietScrollbar } = await import("../../src/components/emulator");

// The scrollbar's fade on scroll is switched off through the emulator's internals; an upgrade of
// xterm.js that moves them must show here rather than as slow panes.
describe("the terminal's scrollbar", () => {
  it("stops fading in on scroll in the xterm.js the page ships", () => {
    // jsdom has no media queries; the emulator only listens for pixel-ratio changes through them.
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    const host = document.createElement("div");
    document.body.append(host);
    const term = new Terminal();
    term.open(host);
    const scrollbar = (term as unknown as { _core: { _viewport: { _scrollableElement: { _revealOnScroll: boolean } } } })._core._viewport._scrollableElement;
    expect(scrollbar._revealOnScroll).toBe(true);
    expect(quietScrollbar(term)).toBe(true);
    expect(scrollbar._revealOnScroll).toBe(false);
    term.dispose();
    host.remove();
    vi.unstubAllGlobals();
  });

  it("leaves an emulator without that scrollbar alone", () => {
    expect(quietScrollbar({} as Terminal)).toBe(false);
  });
});
