import { memo, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { ChatItem, ChatModel } from "../chat/chatModel";
import { Markdown } from "../ui/Markdown";
import { ToolCard, type Answer } from "./ToolCard";
import { duration, type ToolItem } from "../chat/toolText";
import { SIDE_BY_SIDE_MIN_WIDTH, WideTranscript } from "./DiffView";
import { parseNotes, type ParsedVideo } from "./attachmentNotes";
import { videoSource } from "./videoSources";
import { visibleText } from "../base/visibleText";

// The conversation as the pane draws it: user messages, replies as Markdown, thinking, tool cards,
// commands, notes and the figures of each turn, then the messages queued for the agent.

/** What the viewer over the transcript shows: a picture of a message, or a video sent from here. */
export type Viewed = { kind: "image" | "video"; src: string };
type OnView = (viewed: Viewed) => void;

const playable = (v: ParsedVideo) => videoSource(v.name, v.duration, v.size);

const NO_IMAGES: readonly string[] = [];

const time = (ms: number) => new Date(ms).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });

function Thinking({ item }: { item: Extract<ChatItem, { kind: "thinking" }> }) {
  const [open, setOpen] = useState(false);
  const head = item.streaming
    ? `Thinking… · ~${Math.round(item.text.length / 4)} tokens`
    : item.startedAt !== null && item.endedAt !== null && item.endedAt - item.startedAt >= 1000
      ? `Thought for ${duration(item.endedAt - item.startedAt)}`
      : "Thought";
  return (
    <div className="zv-chat-thinking">
      <button type="button" className="zv-chat-link-btn" aria-expanded={open} onClick={() => setOpen(!open)}>{head}</button>
      {open && <div className="zv-chat-thinking-text">{item.text}</div>}
    </div>
  );
}

/** The videos and files a message carried, from its note lines; a video opens as itself or its first frame. */
function NoteChips({ notes, images, onView }: { notes: ReturnType<typeof parseNotes>; images: readonly string[]; onView: OnView }) {
  if (notes.videos.length === 0 && notes.files.length === 0) return null;
  return (
    <div className="zv-chat-user-notes">
      {notes.videos.map((v, i) => (
        <span key={`v${i}`} className="zv-chat-chip" data-note="video" title={`${v.size} · frames at ${v.times.join(", ")}`}>
          <button type="button" className="zv-chat-chip-kind" aria-label={`Open ${visibleText(v.name)}`} onClick={() => {
            // Looked up when clicked: the source is remembered once the message has gone.
            const src = playable(v);
            if (src) onView({ kind: "video", src });
            else if (images[v.first - 1]) onView({ kind: "image", src: images[v.first - 1] });
          }}>VIDEO</button>
          <span className="zv-chat-chip-name">{visibleText(v.name)}</span>
          <span className="zv-chat-chip-detail">{`${v.duration} · ${v.count === 1 ? "1 frame" : `${v.count} frames`}`}</span>
        </span>
      ))}
      {notes.files.map((f, i) => (
        <span key={`f${i}`} className="zv-chat-chip" data-note="file" title={`${visibleText(f.path)}\n${visibleText(f.how)}`}>
          <span className="zv-chat-chip-name">{visibleText(f.name)}</span>
          <span className="zv-chat-chip-detail">{f.details}</span>
        </span>
      ))}
    </div>
  );
}

/** A message's picture opens as it is, or as the video it is a frame of when that can still play. */
function viewOf(src: string, number: number, videos: readonly ParsedVideo[]): Viewed {
  const video = videos.find((v) => number >= v.first && number < v.first + v.count);
  const source = video ? playable(video) : null;
  return source ? { kind: "video", src: source } : { kind: "image", src };
}

function UserMessage({ item, onImage }: { item: Extract<ChatItem, { kind: "user" }>; onImage: OnView }) {
  const notes = useMemo(() => parseNotes(item.text), [item.text]);
  return (
    <div className={`zv-chat-user${item.local ? " zv-chat-user-local" : ""}`} data-user-key={item.key}>
      <NoteChips notes={notes} images={item.images ?? NO_IMAGES} onView={onImage} />
      <div className="zv-chat-user-text">{notes.text}</div>
      {item.images && item.images.length > 0 && (
        <div className="zv-chat-user-images">
          {item.images.map((src, i) => (
            <button type="button" key={i} className="zv-chat-thumb" onClick={() => onImage(viewOf(src, i + 1, notes.videos))} title="Open the image">
              <img src={src} alt="" />
            </button>
          ))}
        </div>
      )}
      <div className="zv-chat-user-meta">
        <span>{time(item.at)}</span>
        <button type="button" className="zv-chat-link-btn" onClick={() => void navigator.clipboard?.writeText(item.text)}>Copy message</button>
      </div>
    </div>
  );
}

function turnFigures(item: Extract<ChatItem, { kind: "turn" }>): string {
  const parts: string[] = [];
  if (item.durationMs !== null) parts.push(duration(item.durationMs));
  if (item.inputTokens !== null) parts.push(`${item.inputTokens.toLocaleString()} in`);
  if (item.outputTokens !== null) parts.push(`${item.outputTokens.toLocaleString()} out`);
  if (item.costUsd !== null) parts.push(`$${item.costUsd.toFixed(4)}`);
  return parts.join(" · ");
}

const NO_STEPS: readonly ToolItem[] = [];

const Item = memo(function Item({ item, steps, onAnswer, onImage, onTerminal }: { item: ChatItem; steps: readonly ToolItem[]; onAnswer: Answer; onImage: OnView; onTerminal: () => void }) {
  switch (item.kind) {
    case "user": return <UserMessage item={item} onImage={onImage} />;
    case "text": return <div className="zv-chat-reply"><Markdown text={item.text} streaming={item.streaming} /></div>;
    case "thinking": return <Thinking item={item} />;
    case "tool": return <ToolCard tool={item} steps={steps} onAnswer={onAnswer} />;
    case "note": return <div className={`zv-chat-note zv-chat-tone-${item.tone}`}>{item.text}</div>;
    case "command":
      return (
        <div className={`zv-chat-command zv-chat-tone-${item.tone}`}>
          <div className="zv-chat-command-head">
            <span className="zv-chat-dot" />
            <span>{item.command ?? "Command"}</span>
            {item.terminal && <button type="button" className="zv-chat-link-btn" onClick={onTerminal}>Open the terminal view</button>}
          </div>
          {item.text && <pre>{item.text}</pre>}
        </div>
      );
    case "turn": {
      const figures = turnFigures(item);
      return figures ? <div className={`zv-chat-turn${item.isError ? " zv-chat-error-text" : ""}`}>{figures}</div> : null;
    }
  }
});

/** The tools each subagent ran, by the id of the call that started it; unchanged lists keep their identity. */
function useSubSteps(items: readonly ChatItem[]): Map<string, ToolItem[]> {
  const previous = useRef(new Map<string, ToolItem[]>());
  return useMemo(() => {
    const parents = new Set(items.flatMap((i) => (i.kind === "tool" ? [i.id] : [])));
    const next = new Map<string, ToolItem[]>();
    for (const item of items) {
      if (item.kind !== "tool" || item.parent === null || !parents.has(item.parent)) continue;
      const list = next.get(item.parent);
      if (list) list.push(item);
      else next.set(item.parent, [item]);
    }
    for (const [parent, list] of next) {
      const old = previous.current.get(parent);
      if (old && old.length === list.length && old.every((step, i) => step === list[i])) next.set(parent, old);
    }
    previous.current = next;
    return next;
  }, [items]);
}

/** Whether the element is at least `min` pixels wide, followed as it resizes. */
function useWide(min: number): [RefObject<HTMLDivElement | null>, boolean] {
  const ref = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setWide(el.clientWidth >= min));
    observer.observe(el);
    return () => observer.disconnect();
  }, [min]);
  return [ref, wide];
}

export function Transcript({ model, working, asking, onAnswer, onImage, onTerminal }: { model: ChatModel; working: boolean; asking: boolean; onAnswer: Answer; onImage: OnView; onTerminal: () => void }) {
  const steps = useSubSteps(model.items);
  const [ref, wide] = useWide(SIDE_BY_SIDE_MIN_WIDTH);
  const shown = model.items.filter((i) => !(i.kind === "tool" && i.parent !== null && steps.has(i.parent) && i.status !== "asking"));
  return (
    <WideTranscript.Provider value={wide}>
      <div className="zv-chat-transcript-inner" ref={ref}>
        {shown.map((item) => <Item key={item.key} item={item} steps={(item.kind === "tool" && steps.get(item.id)) || NO_STEPS} onAnswer={onAnswer} onImage={onImage} onTerminal={onTerminal} />)}
        {working && <div className="zv-chat-activity"><span className="zv-chat-dot zv-chat-pulse" />{asking ? "Waiting for your answer" : (model.activity ?? "Working…")}</div>}
        {model.queued.map((q) => (
          <div key={q.key} className="zv-chat-queued" title="Sent to the agent when its turn ends">
            <span className="zv-chat-io-label">Queued</span>
            {q.text}
          </div>
        ))}
      </div>
    </WideTranscript.Provider>
  );
}
