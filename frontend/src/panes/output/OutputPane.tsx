import { useEffect, useRef } from "react";
import { ui, useUi } from "../../ui/useUi";
import { clearOutput, listedChannels, useOutput } from "./outputStore";
import "../../styles/tool.css";

// The output of language servers and extensions, one channel at a time; it follows new text while
// the view is scrolled to the bottom.

export default function OutputPane() {
  const state = useOutput((s) => s);
  const chosen = useUi((s) => s.outputChannel);
  const channels = listedChannels(state);
  const shown = channels.find((c) => c.id === chosen) ?? channels.find((c) => c.server) ?? channels.find((c) => c.id === "exthost")!;
  const server = shown.server ? state.servers[shown.id] : null;
  const text = server ? server.lines.join("\n") : (state.text[shown.id] ?? "");
  const view = useRef<HTMLPreElement>(null);
  const stick = useRef(true);

  useEffect(() => {
    const el = view.current;
    if (el && stick.current) el.scrollTop = el.scrollHeight;
  }, [text]);

  return (
    <div className="zv-tool-pane">
      <div className="zv-tool-header">
        <select className="zv-input" aria-label="Output channel" value={shown.id} onChange={(e) => ui.showOutput(e.target.value)}>
          {channels.map((c) => (
            <option key={c.id} value={c.id}>{c.label}</option>
          ))}
        </select>
        {server && <span className="zv-muted">{server.state + (server.message ? ` — ${server.message}` : "")}</span>}
        <span className="zv-media-spacer" />
        {!shown.server && (
          <button type="button" className="zv-btn" title="Clear Output" onClick={() => clearOutput(shown.id)}>Clear</button>
        )}
      </div>
      <pre
        ref={view}
        className="zv-output-text zv-selectable"
        onScroll={(e) => {
          const el = e.currentTarget;
          stick.current = el.scrollHeight - el.scrollTop - el.clientHeight <= 8;
        }}
      >
        {text || "No output yet."}
      </pre>
    </div>
  );
}
