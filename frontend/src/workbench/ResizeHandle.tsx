import type { KeyboardEvent, PointerEvent } from "react";

/** A 1 px separator with a wider grab area; drags and arrow keys change a width. */
export function ResizeHandle({ label, width, sign, onResize }: { label: string; width: number; sign: 1 | -1; onResize: (w: number) => void }) {
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    const startX = e.clientX;
    const startWidth = width;
    const el = e.currentTarget;
    el.setPointerCapture(e.pointerId);
    const move = (ev: globalThis.PointerEvent) => onResize(startWidth + sign * (ev.clientX - startX));
    const up = () => {
      el.removeEventListener("pointermove", move);
      el.removeEventListener("pointerup", up);
    };
    el.addEventListener("pointermove", move);
    el.addEventListener("pointerup", up);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.shiftKey ? 50 : 10;
    if (e.key === "ArrowLeft") onResize(width - sign * step);
    else if (e.key === "ArrowRight") onResize(width + sign * step);
    else return;
    e.preventDefault();
  };
  return (
    <div
      className="zv-resize-handle"
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      tabIndex={0}
      title={`${label} (drag, or arrow keys when focused)`}
      onPointerDown={onPointerDown}
      onKeyDown={onKeyDown}
    />
  );
}
