import { Ban } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";
import { clearConsole, useDebug } from "./debugStore";
import { debugService } from "./liveDebug";
import "./debug.css";

// The Debug Console pane: the sessions' output and an input that evaluates in the focused frame.

const HISTORY_LIMIT = 50;
const BOTTOM_SLACK_PX = 8;

export function DebugConsolePane() {
  const lines = useDebug((s) => s.console);
  const active = useDebug((s) => s.activeId !== null);
  const list = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const [history, setHistory] = useState<string[]>([]);
  const [cursor, setCursor] = useState<number | null>(null);
  const [text, setText] = useState("");
  useLayoutEffect(() => {
    if (atBottom.current && list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [lines]);
  const recall = (step: 1 | -1) => {
    if (history.length === 0) return;
    const next = cursor === null ? (step < 0 ? history.length - 1 : null) : cursor + step;
    if (next === null || next >= history.length) {
      setCursor(null);
      setText("");
    } else if (next >= 0) {
      setCursor(next);
      setText(history[next]);
    }
  };
  return (
    <div className="zv-debug-console" data-pane="debugConsole">
      <div style={{ display: "flex", justifyContent: "flex-end", padding: "2px 6px" }}>
        <button type="button" className="zv-icon-btn" title="Clear Console" aria-label="Clear Console" onClick={clearConsole}><Ban size={13} /></button>
      </div>
      <div ref={list} className="zv-debug-console-lines" aria-label="Debug Console output"
        onScroll={(e) => {
          const el = e.currentTarget;
          atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= BOTTOM_SLACK_PX;
        }}>
        {lines.length === 0 ? <div className="zv-empty-note">Output of debug sessions appears here.</div>
          : lines.map((l, i) => <div key={i} className={`zv-${l.kind}`}>{l.text}</div>)}
      </div>
      <div className="zv-debug-console-input">
        <input value={text} disabled={!active} aria-label="Evaluate an expression in the focused frame"
          placeholder={active ? "Evaluate an expression in the focused frame" : "Start debugging to evaluate expressions"}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "ArrowUp") (e.preventDefault(), recall(-1));
            else if (e.key === "ArrowDown") (e.preventDefault(), recall(1));
            else if (e.key === "Enter" && text.trim()) {
              setHistory((h) => [...h.filter((x) => x !== text), text].slice(-HISTORY_LIMIT));
              setCursor(null);
              setText("");
              void debugService.evaluateInConsole(text);
            }
          }} />
      </div>
    </div>
  );
}
