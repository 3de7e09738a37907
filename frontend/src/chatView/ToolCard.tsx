import { memo, useMemo, useState, type KeyboardEvent } from "react";
import { lineDiff, type DiffLine } from "../chat/lineDiff";
import { firstChangedLine, patchLines } from "../chat/toolBody";
import { askQuestion, duration, editPairs, toolLabel, toolSubject, type ToolItem } from "../chat/toolText";
import { openFile } from "../documents/openFile";
import { DiffView } from "./DiffView";
import { Clipped, FileChangeList, OutputToggle, PlanBody, SubSteps, TodoList } from "./toolBodies";

// One tool call as a compact card: heading, status, the body its tool calls for, and the
// permission question while the agent waits for it.

export type Answer = (requestId: string, allow: boolean, always: boolean) => void;

const FILE_TOOLS = new Set(["Read", "Edit", "MultiEdit", "Write", "NotebookEdit"]);
const EDIT_TOOLS = new Set(["Edit", "MultiEdit", "Write"]);

/** The edit's diff lines: the agent's own patch when it sent one, else computed from the input. */
function diffLines(tool: ToolItem): DiffLine[][] {
  if (!EDIT_TOOLS.has(tool.name)) return [];
  const patch = patchLines(tool.structured);
  if (patch) return [patch];
  return editPairs(tool.name, tool.input).map(([before, after]) => lineDiff(before, after));
}

function filePath(tool: ToolItem): string | null {
  const path = tool.input.file_path ?? tool.input.notebook_path ?? tool.input.path;
  return typeof path === "string" && path ? path : null;
}

function Body({ tool, diffs, steps, onAnswer }: { tool: ToolItem; diffs: DiffLine[][]; steps: readonly ToolItem[]; onAnswer: Answer }) {
  const output = tool.output ?? "";
  const failed = tool.status === "error";
  const out = output.trim() ? <Clipped label="OUT" text={output} error={failed} /> : null;
  if (diffs.length > 0) {
    return (
      <>
        {diffs.map((lines, i) => <DiffView key={i} lines={lines} />)}
        {failed && out}
      </>
    );
  }
  switch (tool.name) {
    case "Bash":
      return (
        <>
          <Clipped label="IN" text={typeof tool.input.command === "string" ? tool.input.command : ""} />
          {out}
        </>
      );
    case "Task":
    case "Agent":
      return (
        <>
          {typeof tool.input.prompt === "string" && <Clipped label="IN" text={tool.input.prompt} />}
          {steps.length > 0 && <SubSteps steps={steps} card={(step) => <ToolCard tool={step} onAnswer={onAnswer} />} />}
          {out}
        </>
      );
    case "FileChange":
      return (
        <>
          <FileChangeList input={tool.input} />
          {failed && out}
        </>
      );
    case "ExitPlanMode":
      return <PlanBody input={tool.input} />;
    case "TodoWrite":
      return <TodoList input={tool.input} />;
    case "Read":
    case "Glob":
    case "Grep":
      return tool.output === null ? null : <OutputToggle output={output} failed={failed} />;
  }
  return (
    <>
      {Object.keys(tool.input).length > 0 && <Clipped label="IN" text={JSON.stringify(tool.input, null, 2)} />}
      {out}
    </>
  );
}

function counts(diffs: DiffLine[][]): string | null {
  const lines = diffs.flat();
  if (lines.length === 0) return null;
  return `+${lines.filter((l) => l.sign === "+").length} −${lines.filter((l) => l.sign === "-").length}`;
}

/** The line a file tool opens its file at: the read's offset, or the first line the agent's patch changed. */
function openLine(tool: ToolItem): number | null {
  if (tool.name === "Read") return typeof tool.input.offset === "number" && tool.input.offset > 0 ? tool.input.offset : null;
  const patch = patchLines(tool.structured);
  return patch ? firstChangedLine(patch) : null;
}

export const ToolCard = memo(function ToolCard({ tool, onAnswer, steps = [] }: { tool: ToolItem; onAnswer: Answer; steps?: readonly ToolItem[] }) {
  const asking = tool.status === "asking" && tool.ask !== null;
  const [open, setOpen] = useState(false);
  const expanded = open || asking;
  const diffs = useMemo(() => diffLines(tool), [tool]);
  const changed = counts(diffs);
  const took = tool.startedAt !== null && tool.endedAt !== null && tool.endedAt - tool.startedAt >= 1000 ? duration(tool.endedAt - tool.startedAt) : null;
  const plan = tool.name === "ExitPlanMode";
  const path = filePath(tool);
  const subject = toolSubject(tool.name, tool.input);
  const toggle = () => setOpen(!open);
  const onKey = (e: KeyboardEvent) => {
    if (e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      toggle();
    }
  };
  return (
    <div className={`zv-chat-tool zv-chat-status-${tool.status}`} data-tool={tool.name}>
      <div role="button" tabIndex={0} className="zv-chat-tool-head" aria-expanded={expanded} title={path ?? undefined} onClick={toggle} onKeyDown={onKey}>
        <span className="zv-chat-dot" />
        <span className="zv-chat-tool-label">{toolLabel(tool.name)}</span>
        {path && FILE_TOOLS.has(tool.name) ? (
          <button
            type="button"
            className="zv-chat-tool-subject zv-chat-tool-file"
            title={`${path}\nOpen in the editor`}
            onClick={(e) => {
              e.stopPropagation();
              const line = openLine(tool);
              openFile(path, line ? { reveal: { line, column: 1 } } : {});
            }}
          >
            {subject}
          </button>
        ) : (
          <span className="zv-chat-tool-subject">{subject}</span>
        )}
        {changed && <span className="zv-chat-tool-meta">{changed}</span>}
        {tool.status === "denied" && <span className="zv-chat-tool-meta">declined</span>}
        {tool.status === "error" && <span className="zv-chat-tool-meta zv-chat-error-text">failed</span>}
        {took && <span className="zv-chat-tool-meta">{took}</span>}
      </div>
      {expanded && (
        <div className="zv-chat-tool-body">
          <Body tool={tool} diffs={diffs} steps={steps} onAnswer={onAnswer} />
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
