import { memo, useState } from "react";
import { lineDiff, type DiffLine } from "../chat/lineDiff";
import { askQuestion, duration, editPairs, toolLabel, toolSubject, type ToolItem } from "../chat/toolText";

// One tool call as a compact card: heading, status, the input, the output or the diff, and the
// permission question while the agent waits for it.

const DIFF_PREVIEW = 20;
const CLIP_LINES = 8;

export type Answer = (requestId: string, allow: boolean, always: boolean) => void;

function Clipped({ label, text, error = false }: { label: string; text: string; error?: boolean }) {
  const [open, setOpen] = useState(false);
  const lines = text.replace(/\s+$/, "").split("\n");
  const long = lines.length > CLIP_LINES;
  return (
    <div className="zv-chat-io">
      <span className="zv-chat-io-label">{label}</span>
      <pre className={error ? "zv-chat-error-text" : undefined}>{long && !open ? lines.slice(0, CLIP_LINES).join("\n") : lines.join("\n")}</pre>
      {long && (
        <button type="button" className="zv-chat-link-btn" onClick={() => setOpen(!open)}>
          {open ? "Show less" : "Show all"}
        </button>
      )}
    </div>
  );
}

function Diff({ lines }: { lines: DiffLine[] }) {
  const [all, setAll] = useState(false);
  const shown = all ? lines : lines.slice(0, DIFF_PREVIEW);
  return (
    <div className="zv-chat-diff">
      {shown.map((line, i) => (
        <div key={i} className={`zv-chat-diff-line zv-chat-diff-${line.sign === "+" ? "add" : line.sign === "-" ? "del" : "same"}`}>
          <span className="zv-chat-diff-no">{line.oldNo ?? ""}</span>
          <span className="zv-chat-diff-no">{line.newNo ?? ""}</span>
          <span className="zv-chat-diff-sign">{line.sign === "-" ? "−" : line.sign}</span>
          <span className="zv-chat-diff-text">{line.text}</span>
        </div>
      ))}
      {lines.length > DIFF_PREVIEW && !all && (
        <button type="button" className="zv-chat-link-btn" onClick={() => setAll(true)}>{`Show all ${lines.length} lines`}</button>
      )}
    </div>
  );
}

function Body({ tool }: { tool: ToolItem }) {
  const output = tool.output ?? "";
  const failed = tool.status === "error";
  const pairs = editPairs(tool.name, tool.input);
  if (pairs.length > 0) {
    return (
      <>
        {pairs.map(([before, after], i) => <Diff key={i} lines={lineDiff(before, after)} />)}
        {failed && output.trim() && <Clipped label="OUT" text={output} error />}
      </>
    );
  }
  if (tool.name === "Bash") {
    return (
      <>
        <Clipped label="IN" text={typeof tool.input.command === "string" ? tool.input.command : ""} />
        {output.trim() && <Clipped label="OUT" text={output} error={failed} />}
      </>
    );
  }
  return (
    <>
      {Object.keys(tool.input).length > 0 && <Clipped label="IN" text={JSON.stringify(tool.input, null, 2)} />}
      {output.trim() && <Clipped label="OUT" text={output} error={failed} />}
    </>
  );
}

function added(tool: ToolItem): string | null {
  const lines = editPairs(tool.name, tool.input).flatMap(([a, b]) => lineDiff(a, b));
  if (lines.length === 0) return null;
  return `+${lines.filter((l) => l.sign === "+").length} −${lines.filter((l) => l.sign === "-").length}`;
}

export const ToolCard = memo(function ToolCard({ tool, onAnswer }: { tool: ToolItem; onAnswer: Answer }) {
  const asking = tool.status === "asking" && tool.ask !== null;
  const [open, setOpen] = useState(false);
  const expanded = open || asking;
  const counts = added(tool);
  const took = tool.startedAt !== null && tool.endedAt !== null && tool.endedAt - tool.startedAt >= 1000 ? duration(tool.endedAt - tool.startedAt) : null;
  const plan = tool.name === "ExitPlanMode";
  return (
    <div className={`zv-chat-tool zv-chat-status-${tool.status}`} data-tool={tool.name}>
      <button type="button" className="zv-chat-tool-head" aria-expanded={expanded} onClick={() => setOpen(!open)}>
        <span className="zv-chat-dot" />
        <span className="zv-chat-tool-label">{toolLabel(tool.name)}</span>
        <span className="zv-chat-tool-subject">{toolSubject(tool.name, tool.input)}</span>
        {counts && <span className="zv-chat-tool-meta">{counts}</span>}
        {tool.status === "denied" && <span className="zv-chat-tool-meta">declined</span>}
        {tool.status === "error" && <span className="zv-chat-tool-meta zv-chat-error-text">failed</span>}
        {took && <span className="zv-chat-tool-meta">{took}</span>}
      </button>
      {expanded && (
        <div className="zv-chat-tool-body">
          <Body tool={tool} />
        </div>
      )}
      {asking && tool.ask && (
        <div className="zv-chat-ask" data-ask={tool.ask.requestId}>
          <div className="zv-chat-ask-question">{askQuestion(tool)}</div>
          {tool.ask.description && <div className="zv-chat-ask-description">{tool.ask.description}</div>}
          <div className="zv-chat-ask-buttons">
            <button type="button" className="zv-btn zv-btn-primary" onClick={() => onAnswer(tool.ask!.requestId, true, false)}>{plan ? "Approve" : "Allow"}</button>
            {tool.ask.canAlways && (
              <button type="button" className="zv-btn" title="Allow, and do not ask again for the same thing in this folder" onClick={() => onAnswer(tool.ask!.requestId, true, true)}>
                Always allow
              </button>
            )}
            <button type="button" className="zv-btn" onClick={() => onAnswer(tool.ask!.requestId, false, false)}>{plan ? "Keep planning" : "Deny"}</button>
          </div>
        </div>
      )}
    </div>
  );
});
