import { useEffect, useLayoutEffect, useRef } from "react";
import { hideLog, showLog, useMcp } from "./mcpStore";

// The server's log: stderr and its log notifications, kept current while the tab is open.

export function OutputTab({ serverId }: { serverId: string }) {
  const lines = useMcp((s) => s.logs[serverId]);
  const box = useRef<HTMLPreElement>(null);
  useEffect(() => {
    showLog(serverId);
    return () => hideLog(serverId);
  }, [serverId]);
  useLayoutEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [lines]);
  if (lines === undefined) return <div className="zv-mcp-empty">Loading…</div>;
  if (lines.length === 0) return <div className="zv-mcp-empty">Nothing yet. The server's messages (stderr and log notifications) appear here once it runs.</div>;
  return (
    <pre ref={box} className="zv-mcp-log zv-mcp-mono zv-selectable">
      {lines.join("\n")}
    </pre>
  );
}
