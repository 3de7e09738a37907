// Each mounted composer that offers KESTRIX registers its toggle by pane, so the palette's
// "Toggle KESTRIX" reaches the composer of the pane in front.

const toggles = new Map<string, () => void>();

export function registerKestrixToggle(paneId: string, toggle: () => void): () => void {
  toggles.set(paneId, toggle);
  return () => {
    if (toggles.get(paneId) === toggle) toggles.delete(paneId);
  };
}

export function kestrixToggleOf(paneId: string): (() => void) | null {
  return toggles.get(paneId) ?? null;
}
