import { forwardRef, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent, type MutableRefObject } from "react";
import { MODEL_ALIASES, MODES, EFFORTS, NO_EFFORT_LABEL, NO_MODE_LABEL } from "../terminal/launchVocabulary";
import { attachFile, type Attachment } from "./attachments";

// The chat's message box: text, attachments, send and interrupt, and the model, mode and effort.

const MAX_CHARS = 100_000;
const MAX_HEIGHT = 220;

export interface ComposerProps {
  agentId: string;
  agentName: string;
  live: boolean;
  working: boolean;
  model: string | null;
  mode: string | null;
  effort: string | null;
  /** Sends; a refusal comes back as text and the composer keeps what it had. */
  onSend: (text: string, attachments: Attachment[]) => Promise<string | null>;
  onInterrupt: () => void;
  onModel: (model: string) => void;
  onMode: (mode: string) => void;
  onEffort: (effort: string) => void;
  /** Filled with the way in for attachments that come from elsewhere in the workbench. */
  attachFrom?: MutableRefObject<((attachment: Attachment) => void) | null>;
}

export const Composer = forwardRef<HTMLTextAreaElement, ComposerProps>(function Composer(props, ref) {
  const [text, setText] = useState("");
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const [reading, setReading] = useState(0);
  const picker = useRef<HTMLInputElement>(null);
  const [sending, setSending] = useState(false);
  const { attachFrom } = props;
  useEffect(() => {
    if (!attachFrom) return;
    attachFrom.current = (attachment) => setAttachments((list) => [...list, attachment]);
    return () => {
      attachFrom.current = null;
    };
  }, [attachFrom]);

  const addFiles = async (files: File[]) => {
    setReading((n) => n + files.length);
    for (const file of files) {
      try {
        const result = await attachFile(file);
        if (typeof result === "string") setNotice(result);
        else setAttachments((list) => [...list, result]);
      } catch (error) {
        setNotice(`${file.name} could not be read: ${error instanceof Error ? error.message : String(error)}`);
      } finally {
        setReading((n) => n - 1);
      }
    }
  };

  const send = async () => {
    const body = text.trim();
    if (!props.live || sending) return;
    if (body === "" && attachments.length === 0) return;
    if (body === "") return setNotice("Add a few words to send with the attachments.");
    if (body.length > MAX_CHARS) return setNotice("The message is longer than 100,000 characters.");
    if (reading > 0) return setNotice("The files are still being read; the message can go in a moment.");
    const sent = attachments;
    setSending(true);
    setText("");
    setAttachments([]);
    setNotice(null);
    const refusal = await props.onSend(body, sent);
    setSending(false);
    if (refusal !== null) {
      // Nothing is lost: what was taken out goes back, ahead of anything typed meanwhile.
      setText((typed) => (typed ? `${body}\n${typed}` : body));
      setAttachments((list) => [...sent, ...list]);
      setNotice(refusal);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void send();
    } else if (e.key === "Escape" && props.working) {
      e.preventDefault();
      props.onInterrupt();
    }
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = [...e.clipboardData.files];
    if (files.length === 0) return;
    e.preventDefault();
    void addFiles(files);
  };

  const placeholder = props.working ? "Queue another message… · Esc stops the agent" : `Message ${props.agentName} · Enter to send`;
  const aliases = MODEL_ALIASES[props.agentId] ?? [];
  const models = props.model && !aliases.includes(props.model) ? [props.model, ...aliases] : aliases;

  return (
    <div className="zv-chat-composer" onDragOver={(e) => e.preventDefault()} onDrop={(e) => {
      if (e.dataTransfer.files.length === 0) return;
      e.preventDefault();
      void addFiles([...e.dataTransfer.files]);
    }}>
      {attachments.length > 0 && (
        <div className="zv-chat-chips">
          {attachments.map((a) => (
            <span key={a.id} className="zv-chat-chip" data-attachment={a.kind}>
              {a.kind === "image" ? <img src={`data:${a.image.mediaType};base64,${a.image.data}`} alt="" /> : <span className="zv-chat-chip-kind">PDF</span>}
              <span className="zv-chat-chip-name" title={a.name}>{a.name}</span>
              <button type="button" className="zv-icon-btn" aria-label={`Remove ${a.name}`} onClick={() => setAttachments((l) => l.filter((x) => x.id !== a.id))}>×</button>
            </span>
          ))}
        </div>
      )}
      {notice && <div className="zv-chat-notice" role="status">{notice}</div>}
      <textarea
        ref={ref}
        className="zv-chat-input"
        value={text}
        rows={1}
        disabled={!props.live}
        placeholder={props.live ? placeholder : "The agent is not running"}
        onChange={(e) => {
          setText(e.target.value);
          e.target.style.height = "auto";
          e.target.style.height = `${Math.min(e.target.scrollHeight, MAX_HEIGHT)}px`;
        }}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
      />
      <div className="zv-chat-toolbar">
        <button type="button" className="zv-btn" title="Attach images or PDFs" disabled={!props.live} onClick={() => picker.current?.click()}>Attach…</button>
        <input ref={picker} type="file" multiple hidden accept="image/png,image/jpeg,image/gif,image/webp,application/pdf,.pdf" onChange={(e) => {
          void addFiles([...(e.target.files ?? [])]);
          e.target.value = "";
        }} />
        <select aria-label="Model" value={props.model ?? ""} disabled={!props.live} onChange={(e) => props.onModel(e.target.value)}>
          <option value="">Default model</option>
          {models.map((m) => <option key={m} value={m}>{m}</option>)}
        </select>
        <select aria-label="Mode" value={props.mode ?? ""} disabled={!props.live} onChange={(e) => props.onMode(e.target.value)}>
          <option value="">{`Mode: ${NO_MODE_LABEL}`}</option>
          {MODES.map((m) => <option key={m.id} value={m.id} title={m.description}>{`Mode: ${m.label}`}</option>)}
        </select>
        <select aria-label="Effort" value={props.effort ?? ""} disabled={!props.live} onChange={(e) => props.onEffort(e.target.value)}>
          <option value="">{`Effort: ${NO_EFFORT_LABEL}`}</option>
          {EFFORTS.map((x) => <option key={x.id} value={x.id}>{`Effort: ${x.label}`}</option>)}
        </select>
        <span className="zv-chat-spacer" />
        {props.working && <button type="button" className="zv-btn" onClick={props.onInterrupt} title="Stop the agent's current turn (Esc)">Interrupt</button>}
        <button type="button" className="zv-btn zv-btn-primary" disabled={!props.live || sending} onClick={() => void send()}>{props.working ? "Queue" : "Send"}</button>
      </div>
    </div>
  );
});
