// Terminals that take dictated text: each registers its element with how text is pasted into it
// and, while it should not take text, why not.

export interface PasteTarget {
  paste: (text: string) => unknown;
  // Null while the terminal takes text.
  blocked: () => string | null;
}

const targets = new Map<Element, PasteTarget>();

export function registerPasteTarget(element: Element, target: PasteTarget): () => void {
  targets.set(element, target);
  return () => {
    if (targets.get(element) === target) targets.delete(element);
  };
}

/** The registered terminal whose element holds `node`. */
export function pasteTargetHolding(node: Node): PasteTarget | null {
  for (const [element, target] of targets) {
    if (element.contains(node)) return target;
  }
  return null;
}
