// The theme block a plugin page gets so it looks like the workbench: the workbench's colours as
// "--zuvo-" variables, its font and the body's spacing.

export const THEME_COLOURS = ["bg", "fg", "muted", "faint", "surface", "surface-2", "line", "accent", "accent-fg", "danger", "warning", "success", "info"] as const;

export interface WorkbenchLook {
  /** The value of "--zv-<name>" for each colour; "" when unset. */
  colours: Record<string, string>;
  colorScheme: string;
  fontFamily: string;
}

// A value goes into a style element: nothing in it may close the element or open a tag.
const cssValue = (value: string) => value.replace(/[<>]/g, "").trim();

export function themeBlock(look: WorkbenchLook): string {
  const variables = THEME_COLOURS.map((name) => `--zuvo-${name}: ${cssValue(look.colours[name] ?? "") || "initial"};`).join(" ");
  const scheme = cssValue(look.colorScheme) || "dark";
  return (
    `<style>:root { ${variables} color-scheme: ${scheme}; } ` +
    "html, body { margin: 0; } " +
    `body { background: var(--zuvo-bg); color: var(--zuvo-fg); font-family: ${cssValue(look.fontFamily)}; font-size: 13px; line-height: 1.5; padding: 16px 24px; } ` +
    "a { color: var(--zuvo-info); }</style>"
  );
}

const CSP_ATTRIBUTE = /http-equiv\s*=\s*["']?Content-Security-Policy/i;

/** The page with the block right after the tag that carries its content-security policy, else first. */
export function withThemeBlock(html: string, block: string): string {
  const found = CSP_ATTRIBUTE.exec(html);
  if (found) {
    const end = html.indexOf(">", found.index);
    if (end >= 0) return html.slice(0, end + 1) + block + html.slice(end + 1);
  }
  return block + html;
}

/** The workbench's look now, read from its root element. */
export function currentLook(root: HTMLElement = document.documentElement): WorkbenchLook {
  const style = getComputedStyle(root);
  const colours = Object.fromEntries(THEME_COLOURS.map((name) => [name, style.getPropertyValue(`--zv-${name}`)]));
  return { colours, colorScheme: style.colorScheme || style.getPropertyValue("color-scheme"), fontFamily: getComputedStyle(document.body).fontFamily };
}
