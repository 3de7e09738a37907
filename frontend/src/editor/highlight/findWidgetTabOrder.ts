// The find widget of an editor stays in its DOM while hidden; its inputs leave the tab order then
// and come back when it shows. Each editor's own subtree is watched, not the whole page, so the
// rest of the window (terminal rows redrawn every frame) costs the watcher nothing.

export interface WatchedEditor {
  getContainerDomNode(): HTMLElement;
  onDidDispose(listener: () => void): unknown;
}

function syncWidget(widget: Element): void {
  const visible = widget.classList.contains("visible");
  for (const el of widget.querySelectorAll<HTMLElement>("textarea, input, [tabindex]")) el.tabIndex = visible ? 0 : -1;
}

/** Watches one editor's find widget until the editor is disposed. */
export function watchFindWidget(editor: WatchedEditor): void {
  const root = editor.getContainerDomNode();
  const observer = new MutationObserver((changes) => {
    for (const c of changes) {
      const el = c.target instanceof Element ? c.target : null;
      const widget = el?.closest(".find-widget") ?? el?.querySelector(".find-widget");
      if (widget) syncWidget(widget);
    }
  });
  observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
  for (const widget of root.querySelectorAll(".find-widget")) syncWidget(widget);
  editor.onDidDispose(() => observer.disconnect());
}
