import type { ToolResult } from "../ipc/mcpTypes";
import { toolResultParts } from "../ui/resultParts";

// The parts of a tool's result: texts, images and JSON blocks, selectable.

export function ResultView({ result }: { result: ToolResult | null }) {
  const parts = toolResultParts(result);
  return (
    <div className="zv-mcp-result">
      {parts.map((part, i) => {
        if (part.kind === "text") return <pre key={i} className="zv-mcp-block zv-selectable">{part.text}</pre>;
        if (part.kind === "image") return <img key={i} className="zv-mcp-image" src={part.src} alt={part.alt} />;
        return (
          <details key={i} open={!part.folded} className="zv-mcp-json">
            <summary>{part.label}</summary>
            <pre className="zv-mcp-block zv-selectable">{part.text}</pre>
          </details>
        );
      })}
    </div>
  );
}
