// What the address bar makes of typed text, and the tab title of a page.

const SEARCH = "https://duckduckgo.com/?q=";

function webOnly(text: string): string | null {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

const search = (text: string): string | null => webOnly(SEARCH + encodeURIComponent(text));

/** The address typed text stands for, or null when it stands for none a pane may open. */
export function parseBrowserAddress(typed: string): string | null {
  const text = typed.trim();
  if (text === "") return null;
  if (/^\d+$/.test(text)) return webOnly(`http://localhost:${text}/`);
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(text)) return webOnly(text);
  if (/^[a-z][a-z0-9+.-]*:(?!\d)/i.test(text)) return null;
  if (/\s/.test(text)) return search(text);
  if (/^(localhost|127\.\d+\.\d+\.\d+|\[::1\])([:/?#]|$)/i.test(text) || /^[^\s/?#:]+:\d+([/?#]|$)/.test(text)) {
    return webOnly(`http://${text}`);
  }
  const host = text.split(/[/?#]/)[0];
  if (/\.[^.]+/.test(host)) return webOnly(`https://${text}`);
  return search(text);
}

/** The tab title: the page's own title when it says something, else the host, else "Browser". */
export function browserPaneTitle(title: string, address: string): string {
  const t = title.trim();
  if (t !== "" && !/^https?:\/\//i.test(t) && !t.startsWith("about:")) {
    return t.length > 40 ? `${t.slice(0, 39)}…` : t;
  }
  try {
    const host = new URL(address).host;
    if (host) return host;
  } catch {
    // no address
  }
  return "Browser";
}
