import { useEffect, useRef, useState } from "react";
import type { Emulator } from "../components/emulator";

// Search in the terminal's output and scroll-back.

const DECORATIONS = {
  matchOverviewRuler: "#e2a336",
  activeMatchColorOverviewRuler: "#e5484d",
  matchBackground: "#e2a33655",
  activeMatchBackground: "#e5484d88",
};

export function FindBar({ emulator, onClose }: { emulator: Emulator; onClose: () => void }) {
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const find = (back: boolean) => {
    if (!text) return;
    const options = { caseSensitive: false, decorations: DECORATIONS };
    if (back) emulator.search.findPrevious(text, options);
    else emulator.search.findNext(text, options);
  };
  const close = () => {
    emulator.search.clearDecorations();
    emulator.term.clearSelection();
    onClose();
    emulator.term.focus();
  };
  return (
    <div className="zv-term-find">
      <input
        ref={input}
        className="zv-input"
        placeholder="Find in output"
        aria-label="Find in output"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") find(e.shiftKey);
          else if (e.key === "Escape") close();
          else return;
          e.preventDefault();
          e.stopPropagation();
        }}
      />
    </div>
  );
}
