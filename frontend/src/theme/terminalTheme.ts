import type { ITheme } from "@xterm/xterm";

// The terminals' colours, read from the theme's variables. Reading them lays out the page's style,
// so they are read once per theme and shared by every terminal: the theme changes only through the
// root's theme attribute, its inline variables (extension themes) and the style sheets.

const ANSI = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"] as const;

function readTheme(root: HTMLElement): ITheme {
  const css = getComputedStyle(root);
  const read = (...names: string[]) => names.map((n) => css.getPropertyValue(n).trim()).find((v) => v !== "") || undefined;
  const theme: Record<string, string | undefined> = {
    background: read("--zv-term-background", "--zv-bg"),
    foreground: read("--zv-term-foreground", "--zv-fg"),
    cursor: read("--zv-term-cursor", "--zv-fg"),
    selectionBackground: read("--zv-accent-soft"),
  };
  for (const c of ANSI) {
    theme[c] = read(`--zv-term-${c}`);
    theme[`bright${c[0].toUpperCase()}${c.slice(1)}`] = read(`--zv-term-bright-${c}`);
  }
  return Object.freeze(Object.fromEntries(Object.entries(theme).filter(([, v]) => v !== undefined))) as ITheme;
}

const read = new WeakMap<HTMLElement, { key: string; theme: ITheme }>();

/**
 * The style sheets that can set the theme's variables. Each terminal's renderer adds sheets of its
 * own, which style only that terminal: counting them would read the colours again for every pane.
 */
function pageSheets(document: Document): number {
  let count = 0;
  for (const sheet of document.styleSheets) if (!(sheet.ownerNode instanceof Element && sheet.ownerNode.closest(".xterm"))) count += 1;
  return count;
}

/** What decides the colours, read without laying anything out. */
function themeKey(root: HTMLElement): string {
  return `${root.getAttribute("data-theme") ?? ""}\n${root.style.cssText}\n${pageSheets(root.ownerDocument)}`;
}

/** The terminal colours of the current theme; the same object until the theme changes. */
export function terminalTheme(root: HTMLElement = document.documentElement): ITheme {
  const key = themeKey(root);
  const known = read.get(root);
  if (known?.key === key) return known.theme;
  const theme = readTheme(root);
  read.set(root, { key, theme });
  return theme;
}
