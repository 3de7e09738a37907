import { forwardRef, useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent, type MutableRefObject } from "react";
import { baseName } from "../base/pathKeys";
import { MODEL_ALIASES, MODES, EFFORTS, NO_EFFORT_LABEL, NO_MODE_LABEL } from "../sessions/launchVocabulary";
import { errorMessage } from "../ipc/errors";
import { pick } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { useFittingPlaceholder } from "../ui/useFittingPlaceholder";
import { OptionsToggle } from "../composer/OptionsToggle";
import { attachFile, attachPath, imageRefusal, imagesUsed, type Added, type Attachment } from "./attachments";
import { rememberVideo } from "./videoSources";
import { AttachmentChip } from "./AttachmentChip";
import { pickFrames } from "./framePicker";
import { MAX_MESSAGE_IMAGES } from "./frameTimes";
import { readVideoFrames, VideoReadError } from "./videoFrames";
import type { ChatCommand } from "./chatCommands";
import { commandAction } from "./commandAction";
import { loadMentionLists, type MentionLists } from "./mentionSources";
import { applySuggestion, suggestionTrigger, suggestions, type Suggestion, type Trigger } from "./suggestions";
import { DictationButton } from "../ui/dictationButton";

// The chat's message box: text, attachments, send and interrupt, and the model, mode and effort.

const MAX_CHARS = 100_000;
const MAX_HEIGHT = 220;
const MENTION_PICKER_FILES = 20_000;
const PICKER_DESCRIPTION = 120;

export interface ComposerProps {
  agentId: string;
  agentName: string;
  live: boolean;
  working: boolean;
  model: string | null;
  mode: string | null;
  effort: string | null;
  /** The agent's slash commands and the pane's own. */
  commands: readonly ChatCommand[];
  /** In a worktree the agent cannot move, so "@" offers no folders. */
  worktree: boolean;
  /** Sends; a refusal comes back as text and the composer keeps what it had. */
  onSend: (text: string, attachments: Attachment[]) => Promise<string | null>;
  onInterrupt: () => void;
  onModel: (model: string) => void;
  onMode: (mode: string) => void;
  onEffort: (effort: string) => void;
  /** Filled with the way in for attachments that come from elsewhere in the workbench. */
  attachFrom?: MutableRefObject<((attachment: Attachment) => void) | null>;
  /** Filled with the way in for files on disk handed over from elsewhere (a PDF from its viewer). */
  attachPathFrom?: MutableRefObject<((path: string) => Promise<void>) | null>;
}

export const Composer = forwardRef<HTMLTextAreaElement, ComposerProps>(function Composer(props, ref) {
  const [text, setText] = useState("");
  const [attachments, setAttachmentState] = useState<Attachment[]>([]);
  // The list as it is now, for reads that finish later than the render that started them.
  const current = useRef<Attachment[]>([]);
  const setAttachments = (next: Attachment[] | ((list: Attachment[]) => Attachment[])) => {
    current.current = typeof next === "function" ? next(current.current) : next;
    setAttachmentState(current.current);
  };
  const frameReads = useRef(new Map<number, AbortController>());
  const [notice, setNotice] = useState<string | null>(null);
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [reading, setReading] = useState(0);
  const picker = useRef<HTMLInputElement>(null);
  const [sending, setSending] = useState(false);
  const input = useRef<HTMLTextAreaElement>(null);
  useImperativeHandle(ref, () => input.current as HTMLTextAreaElement);
  const [open, setOpen] = useState<{ trigger: Trigger; items: Suggestion[]; selected: number } | null>(null);
  const mentions = useRef<MentionLists | null>(null);
  const mentionLoad = useRef<Promise<MentionLists> | null>(null);

  const mentionLists = (): Promise<MentionLists> => {
    mentionLoad.current ??= loadMentionLists(!props.worktree).then((lists) => (mentions.current = lists));
    return mentionLoad.current;
  };

  /** Suggestions for the word before the caret; an "@" loads the workspace lists first. */
  const suggest = (value: string, caret: number) => {
    const trigger = suggestionTrigger(value.slice(0, caret));
    if (!trigger) return setOpen(null);
    if (trigger.kind === "mention" && mentions.current === null) {
      void mentionLists().then(() => {
        const el = input.current;
        if (el && el.value === value) suggest(el.value, el.selectionStart ?? el.value.length);
      });
      return setOpen(null);
    }
    const items = suggestions(trigger, {
      commands: props.commands,
      files: mentions.current?.files ?? [],
      folders: mentions.current?.folders ?? [],
      agentName: props.agentName,
    });
    setOpen(items.length > 0 ? { trigger, items, selected: 0 } : null);
  };

  // The caret for a value set below, placed in the commit that shows the value: a key typed right
  // after lands behind it, where a caret placed a frame later would jump back over that key.
  const caretFor = useRef<{ value: string; caret: number } | null>(null);
  const setValue = (value: string, caret: number) => {
    const el = input.current;
    if (el?.value === value) {
      el.focus();
      el.setSelectionRange(caret, caret);
    } else {
      caretFor.current = { value, caret };
    }
    setText(value);
  };
  useLayoutEffect(() => {
    const wanted = caretFor.current;
    const el = input.current;
    if (!wanted || text !== wanted.value) return;
    caretFor.current = null;
    if (!el || el.value !== text) return;
    el.focus();
    el.setSelectionRange(wanted.caret, wanted.caret);
  });

  const choose = (item: Suggestion, runIfBare: boolean) => {
    const el = input.current;
    if (!el || !open) return;
    // The field's own value: keys typed faster than the page renders are in it before they are in
    // `text`, and the caret is read from the field too.
    const current = el.value;
    const caret = el.selectionStart ?? current.length;
    setOpen(null);
    if (runIfBare && item.runnable && current.slice(caret).trim() === "") {
      void send(item.insert.trim());
      return;
    }
    const next = applySuggestion(current, caret, open.trigger, item);
    setValue(next.text, next.caret);
  };

  /** Puts `insert` at the caret, with a blank before it when it would join the word there. */
  const insertAtCaret = (insert: string) => {
    const el = input.current;
    const current = el?.value ?? text;
    const caret = el?.selectionStart ?? current.length;
    const before = current.slice(0, caret);
    const joined = before === "" || /\s$/.test(before) ? insert : ` ${insert}`;
    setValue(before + joined + current.slice(caret), caret + joined.length);
  };

  const pickMention = async () => {
    const lists = await mentionLists();
    if (!lists.hasFolder) return notify("info", "Open a folder to mention its files.");
    const items = lists.files.slice(0, MENTION_PICKER_FILES).map((file) => ({ id: file, label: file }));
    const chosen = await pick(items, "Type a file name", { title: "Mention a file" });
    if (chosen) insertAtCaret(`@${chosen.id} `);
  };

  const pickCommand = async () => {
    const items = props.commands.map((c) => ({
      id: c.name,
      label: `/${c.name}${c.hint ? ` ${c.hint}` : ""}`,
      description: c.description.length > PICKER_DESCRIPTION ? `${c.description.slice(0, PICKER_DESCRIPTION - 1)}…` : c.description,
    }));
    const chosen = await pick(items, undefined, { title: `${props.agentName} commands` });
    if (chosen) setValue(`/${chosen.id} `, chosen.id.length + 2);
  };
  const { attachFrom } = props;
  useEffect(() => {
    if (!attachFrom) return;
    attachFrom.current = (attachment) => {
      const refusal = attachment.kind === "image" ? imageRefusal(current.current) : null;
      if (refusal) throw new Error(refusal);
      setAttachments((list) => [...list, attachment]);
    };
    return () => {
      attachFrom.current = null;
    };
  }, [attachFrom]);

  const update = (id: number, change: Partial<Attachment>) =>
    setAttachments((list) => list.map((a) => (a.id === id ? ({ ...a, ...change } as Attachment) : a)));

  /** Reads a video's frames again for its frame choice; a newer read or its removal ends this one silently. */
  const readFrames = async (id: number) => {
    const video = current.current.find((a) => a.id === id);
    if (video?.kind !== "video") return;
    frameReads.current.get(id)?.abort();
    const control = new AbortController();
    frameReads.current.set(id, control);
    update(id, { read: null, done: 0, total: 0 });
    const room = MAX_MESSAGE_IMAGES - imagesUsed(current.current, id);
    try {
      const read = await readVideoFrames(video.src, video.wanted, room, control.signal, (done, total) => {
        if (!control.signal.aborted) update(id, { done, total });
      });
      if (!control.signal.aborted) update(id, { read });
    } catch (error) {
      if (control.signal.aborted) return;
      const reason = error instanceof VideoReadError ? error.message : "could not be read as a video";
      remove(id);
      setNotice(`${video.name} ${reason}.`);
    } finally {
      if (frameReads.current.get(id) === control) frameReads.current.delete(id);
    }
  };

  /** Takes an attachment out; a video stops reading and gives its source back. */
  const release = (a: Attachment) => {
    if (a.kind !== "video") return;
    frameReads.current.get(a.id)?.abort();
    frameReads.current.delete(a.id);
    if (a.owned) URL.revokeObjectURL(a.src);
  };
  const remove = (id: number) => {
    const gone = current.current.find((a) => a.id === id);
    if (gone) release(gone);
    setAttachments((list) => list.filter((a) => a.id !== id));
  };
  useEffect(() => () => current.current.forEach(release), []);

  const chooseFrames = async (id: number) => {
    const video = current.current.find((a) => a.id === id);
    if (video?.kind !== "video") return;
    const room = MAX_MESSAGE_IMAGES - imagesUsed(current.current, id);
    const wanted = await pickFrames(video, room);
    if (wanted === undefined || !current.current.some((a) => a.id === id)) return;
    update(id, { wanted });
    void readFrames(id);
  };

  const { attachPathFrom } = props;
  useEffect(() => {
    if (!attachPathFrom) return;
    attachPathFrom.current = (path) => adding(baseName(path), (onReading) => attachPath(path, current.current, props.agentId, props.agentName, onReading), true);
    return () => {
      attachPathFrom.current = null;
    };
  });

  /**
   * Runs one attach; a file's chip shows while it is stored and read, and goes again when that
   * fails. With `rethrow` the failure also goes back to the caller (a send from elsewhere).
   */
  const adding = async (name: string, attach: (onReading: (a: Attachment) => void) => Promise<Added>, rethrow = false) => {
    let holder: number | null = null;
    setReading((n) => n + 1);
    try {
      const result = await attach((a) => {
        holder = a.id;
        setAttachments((list) => [...list, a]);
      });
      if (!("attachment" in result)) {
        if (holder !== null) remove(holder);
        if (rethrow) throw new Error(result.warning.replace(/\.$/, ""));
        return setNotice(result.warning);
      }
      if (result.warning) setNotice(result.warning);
      const attachment = result.attachment;
      setAttachments((list) => (list.some((a) => a.id === attachment.id) ? list.map((a) => (a.id === attachment.id ? attachment : a)) : [...list, attachment]));
      if (attachment.kind === "video") void readFrames(attachment.id);
    } catch (error) {
      if (holder !== null) remove(holder);
      if (rethrow) throw error;
      setNotice(`${name}: ${errorMessage(error)}.`);
    } finally {
      setReading((n) => n - 1);
    }
  };

  const addFiles = async (files: File[]) => {
    for (const file of files) await adding(file.name, (onReading) => attachFile(file, current.current, props.agentId, props.agentName, onReading));
  };

  const send = async (typed = text) => {
    const body = typed.trim();
    if (!props.live || sending) return;
    if (body === "" && attachments.length === 0) return;
    if (body === "") return setNotice("Add a few words to send with the attachments.");
    if (body.length > MAX_CHARS) return setNotice("The message is longer than 100,000 characters.");
    if (reading > 0 || attachments.some((a) => (a.kind === "video" && !a.read) || (a.kind === "file" && !a.file))) return setNotice("The files are still being read; the message can go in a moment.");
    const action = attachments.length === 0 ? commandAction(body, { engine: props.agentId, models: [] }) : null;
    if (action?.kind === "menu" && action.menu === "commands") {
      setText("");
      setOpen(null);
      return void pickCommand();
    }
    const sent = attachments;
    setSending(true);
    setOpen(null);
    // The next message's mentions see the files as they are by then.
    mentions.current = null;
    mentionLoad.current = null;
    setText("");
    setAttachments([]);
    setNotice(null);
    const refusal = await props.onSend(body, sent);
    setSending(false);
    if (refusal === null) {
      // A sent video stays playable from the transcript; its source is not released.
      for (const a of sent) {
        if (a.kind === "video" && a.read) rememberVideo(a.name, a.read.duration, a.read.width, a.read.height, a.src);
        else release(a);
      }
    }
    else {
      // Nothing is lost: what was taken out goes back, ahead of anything typed meanwhile.
      setText((typed) => (typed ? `${body}\n${typed}` : body));
      setAttachments((list) => [...sent, ...list]);
      setNotice(refusal);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (open && !e.nativeEvent.isComposing) {
      const step = e.key === "ArrowDown" ? 1 : e.key === "ArrowUp" ? -1 : 0;
      if (step !== 0) {
        e.preventDefault();
        return setOpen({ ...open, selected: (open.selected + step + open.items.length) % open.items.length });
      }
      if ((e.key === "Enter" && !e.shiftKey) || e.key === "Tab") {
        e.preventDefault();
        return choose(open.items[open.selected], e.key === "Enter");
      }
      if (e.key === "Escape") {
        e.preventDefault();
        return setOpen(null);
      }
    }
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

  const placeholder = useFittingPlaceholder(
    input,
    !props.live
      ? ["The agent is not running"]
      : props.working
        ? ["Queue another message… · Esc stops the agent", "Queue another message…", "Queue…"]
        : [`Message ${props.agentName} · Enter to send · @ to mention a file · / for commands`, `Message ${props.agentName} · Enter to send`, `Message ${props.agentName}`, "Message…"],
  );
  const aliases = MODEL_ALIASES[props.agentId] ?? [];
  const models = props.model && !aliases.includes(props.model) ? [props.model, ...aliases] : aliases;

  return (
    <div className="zv-chat-composer" data-options={optionsOpen || undefined} onDragOver={(e) => e.preventDefault()} onDrop={(e) => {
      if (e.dataTransfer.files.length === 0) return;
      e.preventDefault();
      void addFiles([...e.dataTransfer.files]);
    }}>
      {attachments.length > 0 && (
        <div className="zv-chat-chips">
          {attachments.map((a, i) => (
            <AttachmentChip key={a.id} attachment={a} imageNumber={attachments.slice(0, i + 1).filter((x) => x.kind === "image").length} onRemove={() => remove(a.id)} onFrames={() => void chooseFrames(a.id)} />
          ))}
        </div>
      )}
      {notice && <div className="zv-chat-notice" role="status">{notice}</div>}
      {open && (
        <div className="zv-chat-suggestions" role="listbox" aria-label={open.trigger.kind === "command" ? "Commands" : "Files"}>
          {open.items.map((item, i) => (
            <div
              key={`${item.kind}:${item.label}`}
              role="option"
              aria-selected={i === open.selected}
              data-suggestion={item.kind}
              className={`zv-chat-suggestion${i === open.selected ? " zv-chat-suggestion-selected" : ""}`}
              // The input keeps the focus (and with it the caret) while an item is clicked.
              onMouseDown={(e) => e.preventDefault()}
              onMouseEnter={() => setOpen({ ...open, selected: i })}
              onClick={() => choose(item, false)}
            >
              <span className="zv-chat-suggestion-label">{item.label}</span>
              {item.detail && <span className="zv-chat-suggestion-detail">{item.detail}</span>}
            </div>
          ))}
        </div>
      )}
      <div className="zv-chat-composer-line">
      <textarea
        ref={input}
        className="zv-chat-input"
        value={text}
        rows={1}
        disabled={!props.live}
        placeholder={placeholder}
        onChange={(e) => {
          setText(e.target.value);
          suggest(e.target.value, e.target.selectionStart ?? e.target.value.length);
          e.target.style.height = "auto";
          e.target.style.height = `${Math.min(e.target.scrollHeight, MAX_HEIGHT)}px`;
        }}
        onKeyDown={onKeyDown}
        onKeyUp={(e) => {
          if (e.key === "ArrowLeft" || e.key === "ArrowRight" || e.key === "Home" || e.key === "End") suggest(e.currentTarget.value, e.currentTarget.selectionStart ?? 0);
        }}
        onBlur={() => setOpen(null)}
        onPaste={onPaste}
      />
      <div className="zv-chat-toolbar">
        <OptionsToggle open={optionsOpen} onToggle={() => setOptionsOpen(!optionsOpen)} />
        <button type="button" className="zv-btn" title="Mention a file (@)" aria-label="Mention a file (@)" disabled={!props.live} onClick={() => void pickMention()}>@</button>
        <button type="button" className="zv-btn" title={`${props.agentName} commands (/)`} aria-label={`${props.agentName} commands (/)`} disabled={!props.live} onClick={() => void pickCommand()}>/</button>
        <button type="button" className="zv-btn" title="Attach files: pictures, videos, PDFs, documents or anything else" disabled={!props.live} onClick={() => picker.current?.click()}>Attach…</button>
        <input ref={picker} type="file" multiple hidden onChange={(e) => {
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
        <DictationButton focusInput={() => input.current?.focus()} />
        {props.working && <button type="button" className="zv-btn" onClick={props.onInterrupt} title="Stop the agent's current turn (Esc)">Interrupt</button>}
        <button type="button" className="zv-btn zv-btn-primary" disabled={!props.live || sending} onClick={() => void send()}>{props.working ? "Queue" : "Send"}</button>
      </div>
      </div>
    </div>
  );
});
