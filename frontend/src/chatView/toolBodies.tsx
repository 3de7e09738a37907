import { useState, type ReactNode } from "react";
import { baseName } from "../base/pathKeys";
import { fileChanges, outputSize, todoItems } from "../chat/toolBody";
import { toolLabel, toolSubject, type ToolItem } from "../chat/toolText";
import { openFile } from "../documents/openFile";
import { openGitDiff } from "../services/viewActions";
import { firstRoot } from "../workspace/workspaceStore";
import { Markdown } from "../ui/Markdown";

// The bodies of tool cards beyond plain input and output: todo lists, file changes, plans,
// read outputs behind a toggle, and an agent's own tool calls as sub-steps.

const CLIP_LINES = 8;
const SHOWN_STEPS = 4;

export function Clipped({ label, text, error = false }: { label: string; text: string; error?: boolean }) {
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

const TODO_MARK = { completed: "☑", in_progress: "◐", pending: "○" } as const;

export function TodoList({ input }: { input: Record<string, unknown> }) {
  return (
    <ul className="zv-chat-todos">
      {todoItems(input).map((todo, i) => (
        <li key={i} data-todo={todo.state} className={`zv-chat-todo-${todo.state}`}>
          <span className="zv-chat-todo-mark" aria-hidden="true">{TODO_MARK[todo.state]}</span>
          <span>{todo.text}</span>
        </li>
      ))}
    </ul>
  );
}

export function FileChangeList({ input }: { input: Record<string, unknown> }) {
  return (
    <ul className="zv-chat-changes">
      {fileChanges(input, firstRoot()).map((change) => (
        <li key={change.path} data-change={change.kind}>
          <span className="zv-chat-change-kind">{change.kind}</span>
          <button type="button" className="zv-chat-link-btn zv-chat-change-path" title={`${change.path}\nOpen in the editor`} disabled={change.kind === "Deleted"} onClick={() => openFile(change.path)}>
            {change.shown}
          </button>
          <button type="button" className="zv-chat-link-btn" title={`Uncommitted changes in ${baseName(change.path)} (git diff)`} onClick={() => openGitDiff(change.path, false)}>
            git diff
          </button>
        </li>
      ))}
    </ul>
  );
}

export function PlanBody({ input }: { input: Record<string, unknown> }) {
  return typeof input.plan === "string" ? <div className="zv-chat-plan"><Markdown text={input.plan} streaming={false} /></div> : null;
}

/** A read's output stays folded behind its size: it is for the agent, seldom for the reader. */
export function OutputToggle({ output, failed }: { output: string; failed: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className={`zv-chat-link-btn${failed ? " zv-chat-error-text" : ""}`} aria-expanded={open} onClick={() => setOpen(!open)}>
        {outputSize(output, failed)}
      </button>
      {open && <pre className={`zv-chat-output${failed ? " zv-chat-error-text" : ""}`}>{output.replace(/\s+$/, "")}</pre>}
    </>
  );
}

/** A subagent's calls: the last few as rows, each opening its own card (drawn by `card`). */
export function SubSteps({ steps, card: renderCard }: { steps: readonly ToolItem[]; card: (step: ToolItem) => ReactNode }) {
  const [all, setAll] = useState(false);
  const [opened, setOpened] = useState<string | null>(null);
  const shown = all ? steps : steps.slice(-SHOWN_STEPS);
  const card = steps.find((s) => s.id === opened);
  return (
    <div className="zv-chat-steps">
      {steps.length > SHOWN_STEPS && (
        <button type="button" className="zv-chat-link-btn" onClick={() => setAll(!all)}>{all ? "Show the last steps" : `Show all ${steps.length} steps`}</button>
      )}
      {shown.map((step) => (
        <button key={step.id} type="button" className={`zv-chat-step zv-chat-status-${step.status}`} aria-expanded={opened === step.id} onClick={() => setOpened(opened === step.id ? null : step.id)}>
          <span className="zv-chat-dot" />
          <span className="zv-chat-tool-label">{toolLabel(step.name)}</span>
          <span className="zv-chat-tool-subject">{toolSubject(step.name, step.input)}</span>
        </button>
      ))}
      {card && renderCard(card)}
    </div>
  );
}
