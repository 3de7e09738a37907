import { createContext, useContext, useState } from "react";
import type { DiffLine } from "../chat/lineDiff";
import { sideBySide } from "../chat/toolBody";

// An edit's diff: unified, or in two columns when the transcript has the room and the edit both
// removes and adds. The first lines show; the rest on request.

const DIFF_PREVIEW = 20;
export const SIDE_BY_SIDE_MIN_WIDTH = 640;

/** Whether the transcript is wide enough for two columns; the transcript measures itself. */
export const WideTranscript = createContext(false);

const signOf = (line: DiffLine) => (line.sign === "-" ? "−" : line.sign);
const kindOf = (line: DiffLine) => (line.sign === "+" ? "add" : line.sign === "-" ? "del" : "same");

function Unified({ lines }: { lines: DiffLine[] }) {
  return (
    <>
      {lines.map((line, i) => (
        <div key={i} className={`zv-chat-diff-line zv-chat-diff-${kindOf(line)}`}>
          <span className="zv-chat-diff-no">{line.oldNo ?? ""}</span>
          <span className="zv-chat-diff-no">{line.newNo ?? ""}</span>
          <span className="zv-chat-diff-sign">{signOf(line)}</span>
          <span className="zv-chat-diff-text">{line.text}</span>
        </div>
      ))}
    </>
  );
}

function Half({ line, side }: { line: DiffLine | null; side: "old" | "new" }) {
  if (!line) return <><span className="zv-chat-diff-no" /><span className="zv-chat-diff-sign" /><span className="zv-chat-diff-text zv-chat-diff-empty" /></>;
  const kind = kindOf(line);
  return (
    <>
      <span className={`zv-chat-diff-no zv-chat-diff-${kind}`}>{(side === "old" ? line.oldNo : line.newNo) ?? ""}</span>
      <span className={`zv-chat-diff-sign zv-chat-diff-${kind}`}>{signOf(line)}</span>
      <span className={`zv-chat-diff-text zv-chat-diff-${kind}`}>{line.text}</span>
    </>
  );
}

function Split({ lines }: { lines: DiffLine[] }) {
  return (
    <>
      {sideBySide(lines).map((row, i) => (
        <div key={i} className="zv-chat-diff-row">
          <Half line={row.left} side="old" />
          <Half line={row.right} side="new" />
        </div>
      ))}
    </>
  );
}

export function DiffView({ lines }: { lines: DiffLine[] }) {
  const [all, setAll] = useState(false);
  const wide = useContext(WideTranscript);
  const shown = all ? lines : lines.slice(0, DIFF_PREVIEW);
  const split = wide && lines.some((l) => l.sign === "-") && lines.some((l) => l.sign === "+");
  return (
    <div className={`zv-chat-diff${split ? " zv-chat-diff-split" : ""}`} data-diff={split ? "split" : "unified"}>
      {split ? <Split lines={shown} /> : <Unified lines={shown} />}
      {lines.length > DIFF_PREVIEW && !all && (
        <button type="button" className="zv-chat-link-btn" onClick={() => setAll(true)}>{`Show all ${lines.length} lines`}</button>
      )}
    </div>
  );
}
