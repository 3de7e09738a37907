import { useEffect, useState, type RefObject } from "react";

// The longest of a message box's placeholder texts that fits the box as it is laid out now,
// measured in the box's own font and followed as the pane is resized.

let canvas: HTMLCanvasElement | null = null;

function textWidth(text: string, font: string): number {
  canvas ??= document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return 0;
  context.font = font;
  return context.measureText(text).width;
}

/** The room for text inside the box, or null while it is not laid out. */
function room(box: HTMLTextAreaElement): { width: number; font: string } | null {
  const style = getComputedStyle(box);
  const width = box.clientWidth - parseFloat(style.paddingLeft || "0") - parseFloat(style.paddingRight || "0");
  return width > 0 ? { width, font: style.font || `${style.fontSize} ${style.fontFamily}` } : null;
}

/** The first of `texts` (longest first) that fits, else the last one. */
export function firstFitting(texts: readonly string[], fits: (text: string) => boolean): string {
  return texts.find(fits) ?? texts[texts.length - 1] ?? "";
}

export function useFittingPlaceholder(box: RefObject<HTMLTextAreaElement | null>, texts: readonly string[]): string {
  const [space, setSpace] = useState<{ width: number; font: string } | null>(null);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setSpace((old) => {
      const now = room(element);
      return old && now && old.width === now.width && old.font === now.font ? old : now;
    });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [box]);
  // Not laid out yet: the fullest text, until the first measurement.
  return firstFitting(texts, (text) => !space || textWidth(text, space.font) <= space.width);
}
