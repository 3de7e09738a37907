import { useEffect, useRef } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { createEmulator } from "../components/emulator";
import { attachPty, ptyClosed, ptyInput, ptyResize } from "./ptyStore";

// The pane of a pseudoterminal an extension drives: its output, the user's typing and the size go
// through the pseudoterminal store; closing the pane closes the pseudoterminal.
export function PtyPane({ params }: PaneProps) {
  const box = useRef<HTMLDivElement>(null);
  const id = String(params.ptyId ?? "");
  useEffect(() => {
    const container = box.current;
    if (!container || !id) return;
    let gone = false;
    let undo: (() => void) | null = null;
    void createEmulator(container).then((emulator) => {
      if (gone) return emulator.dispose();
      emulator.term.options.scrollback = 5000;
      const fit = () => {
        // A pane laid out with no size yet cannot be fitted; it keeps its size until it has one.
        try {
          emulator.fit.fit();
        } catch {
          // Fitted again by the observer once the pane has a size.
        }
      };
      fit();
      const detach = attachPty(id, { write: (data) => emulator.term.write(data) }, emulator.term.cols || 80, emulator.term.rows || 24);
      const input = emulator.term.onData((data) => ptyInput(id, data));
      const resize = emulator.term.onResize(({ cols, rows }) => ptyResize(id, cols, rows));
      const observer = new ResizeObserver(fit);
      observer.observe(container);
      undo = () => {
        observer.disconnect();
        input.dispose();
        resize.dispose();
        detach();
        emulator.dispose();
      };
    });
    return () => {
      gone = true;
      undo?.();
      ptyClosed(id);
    };
  }, [id]);
  return <div ref={box} className="zv-pty-pane" data-pty={id} style={{ width: "100%", height: "100%" }} />;
}
