import { afterEach, describe, expect, it, vi } from "vitest";
import { terminalTheme } from "../../src/theme/terminalTheme";

describe("terminal colours", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.removeAttribute("style");
  });

  it("are read once per theme and read again when the theme attribute, its variables or the style sheets change", () => {
    const root = document.documentElement;
    const reads = vi.spyOn(window, "getComputedStyle");
    root.setAttribute("data-theme", "zuvo-dark");
    root.style.setProperty("--zv-term-background", "#101010");
    const first = terminalTheme(root);
    expect(first.background).toBe("#101010");
    expect(terminalTheme(root)).toBe(first);
    expect(terminalTheme(root)).toBe(first);
    expect(reads).toHaveBeenCalledTimes(1);

    // An extension theme sets the variables inline.
    root.style.setProperty("--zv-term-background", "#202020");
    const second = terminalTheme(root);
    expect(second.background).toBe("#202020");
    expect(terminalTheme(root)).toBe(second);

    root.setAttribute("data-theme", "zuvo-light");
    expect(terminalTheme(root)).not.toBe(second);

    const sheet = document.createElement("style");
    sheet.textContent = ":root { --zv-term-foreground: #fafafa; }";
    document.head.append(sheet);
    expect(terminalTheme(root).foreground).toBe("#fafafa");
    sheet.remove();
    expect(reads).toHaveBeenCalledTimes(4);
  });

  it("are not read again when a terminal adds the style sheets that style it alone", () => {
    const root = document.documentElement;
    const first = terminalTheme(root);
    const reads = vi.spyOn(window, "getComputedStyle");
    const terminals = [1, 2, 3].map((n) => {
      const terminal = document.createElement("div");
      terminal.className = "terminal xterm";
      const sheet = document.createElement("style");
      sheet.textContent = `.xterm-dom-renderer-owner-${n} .xterm-rows { color: #fff; }`;
      terminal.append(sheet);
      document.body.append(terminal);
      expect(terminalTheme(root)).toBe(first);
      return terminal;
    });
    expect(reads).not.toHaveBeenCalled();
    for (const terminal of terminals) terminal.remove();
  });
});
