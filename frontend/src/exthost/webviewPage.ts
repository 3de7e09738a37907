// A web view's page as the back end serves it: the extension's html with the theme, default
// styles and, when scripts are on, the bridge script placed at the start of its head.

export interface PageTheme {
  css: string;
  bodyClass: string;
  kind: string;
}

const DEFAULT_STYLES = `html { scrollbar-color: var(--vscode-scrollbarSlider-background) transparent; }
body { background-color: transparent; color: var(--vscode-foreground); font-family: var(--vscode-font-family); font-weight: var(--vscode-font-weight); font-size: var(--vscode-font-size); margin: 0; padding: 0 20px; }
img, video { max-width: 100%; max-height: 100%; }
a, a code { color: var(--vscode-textLink-foreground); }
a:hover { color: var(--vscode-textLink-activeForeground); }
code { font-family: var(--monaco-monospace-font); color: var(--vscode-textPreformat-foreground); }
kbd { border: 1px solid var(--vscode-widget-border, #888); border-radius: 3px; padding: 1px 4px; font-family: var(--monaco-monospace-font); }
::-webkit-scrollbar { width: 10px; height: 10px; }
::-webkit-scrollbar-thumb { background-color: var(--vscode-scrollbarSlider-background); }
::-webkit-scrollbar-thumb:hover { background-color: var(--vscode-scrollbarSlider-hoverBackground); }
::highlight(find-highlight) { background-color: var(--vscode-editor-findMatchHighlightBackground); }`;

/** Text placed inside a script element: it can neither close the element nor open a comment. */
export function scriptSafe(text: string): string {
  return text.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

function bridgeScript(handle: string, state: unknown, theme: PageTheme, commandLinks: boolean): string {
  const config = JSON.stringify({ handle, state: state ?? null, bodyClass: theme.bodyClass, kind: theme.kind, commandLinks });
  const body = `(() => {
  const config = ${config};
  const parentWindow = window.parent;
  const send = (type, payload) => parentWindow.postMessage({ __zuvoWebview: config.handle, type, payload }, "*");
  let state = config.state;
  let acquired = false;
  window.acquireVsCodeApi = () => {
    if (acquired) throw new Error("An instance of the VS Code API has already been acquired");
    acquired = true;
    return Object.freeze({
      postMessage: (message) => send("message", message),
      setState: (value) => { state = value; send("setState", value); return value; },
      getState: () => state,
    });
  };
  const applyTheme = (bodyClass, kind) => {
    if (!document.body) return;
    document.body.classList.remove("vscode-light", "vscode-dark", "vscode-high-contrast", "vscode-high-contrast-light");
    document.body.classList.add(bodyClass);
    document.body.setAttribute("data-vscode-theme-kind", bodyClass);
    document.body.setAttribute("data-vscode-theme-name", kind);
    document.body.setAttribute("data-vscode-theme-id", kind);
  };
  window.addEventListener("message", (event) => {
    if (event.source !== parentWindow || !event.isTrusted) return;
    event.stopImmediatePropagation();
    const data = event.data;
    if (data && typeof data === "object" && data.__zuvoControl) {
      if (data.__zuvoControl === "theme") {
        const style = document.getElementById("_zuvoTheme");
        if (style) style.textContent = ":root {\\n" + data.css + "\\n}";
        applyTheme(data.bodyClass, data.kind);
      } else if (data.__zuvoControl === "focus") window.focus();
      return;
    }
    window.dispatchEvent(new MessageEvent("message", { data, origin: location.origin }));
  }, true);
  document.addEventListener("DOMContentLoaded", () => applyTheme(config.bodyClass, config.kind));
  document.addEventListener("keydown", (e) => {
    const plainEdit = e.ctrlKey && !e.shiftKey && !e.altKey && "cvxazy".includes(e.key.toLowerCase());
    if ((e.ctrlKey || e.metaKey || e.altKey || /^F\\d+$/.test(e.key)) && !plainEdit) {
      send("keydown", { key: e.key, code: e.code, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey, repeat: e.repeat });
    }
  });
  document.addEventListener("click", (e) => {
    const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link) return;
    const href = link.getAttribute("href") || "";
    if (/^(https?|mailto):/i.test(href) || (config.commandLinks && /^command:/i.test(href))) {
      e.preventDefault();
      send("link", href);
    } else if (/^command:/i.test(href)) e.preventDefault();
  });
  window.addEventListener("focus", () => send("focus", null));
})();`;
  return `<script>${scriptSafe(body)}</script>`;
}

/** The page with the head block inserted after its head tag, else in a head after its html tag, else around it. */
export function assemblePage(html: string, handle: string, options: { enableScripts?: boolean; enableCommandUris?: unknown }, theme: PageTheme, state: unknown): string {
  const commandLinks = options.enableCommandUris === true || Array.isArray(options.enableCommandUris);
  const block =
    `<style id="_zuvoTheme">:root {\n${theme.css}\n}</style>` +
    `<style id="_defaultStyles">${DEFAULT_STYLES}</style>` +
    (options.enableScripts ? bridgeScript(handle, state, theme, commandLinks) : "");
  const head = /<head(\s[^>]*)?>/i.exec(html);
  if (head) return html.slice(0, head.index + head[0].length) + block + html.slice(head.index + head[0].length);
  const root = /<html(\s[^>]*)?>/i.exec(html);
  if (root) return html.slice(0, root.index + root[0].length) + `<head>${block}</head>` + html.slice(root.index + root[0].length);
  return `<!DOCTYPE html><html><head>${block}</head><body>${html}</body></html>`;
}
