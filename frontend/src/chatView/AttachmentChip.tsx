import { formatDuration } from "../base/mediaKinds";
import { visibleText } from "../base/visibleText";
import type { Attachment } from "./attachments";
import { fileDetails, type ChatFile } from "./chatFiles";

// One attachment in the composer: a thumbnail or kind, its name and facts, and a remove button.

const frames = (n: number) => (n === 1 ? "1 frame" : `${n} frames`);

function VideoFace({ video, onFrames }: { video: Extract<Attachment, { kind: "video" }>; onFrames: () => void }) {
  const read = video.read;
  const middle = read ? read.frames[Math.floor(read.frames.length / 2)] : undefined;
  const length = read ? formatDuration(read.duration) : "";
  const tip = read
    ? `${video.name} · ${length} · ${frames(read.frames.length)} go to the agent (its sound does not). Click to choose how many.`
    : `Reading frames of ${video.name}…`;
  return (
    <button type="button" className="zv-chat-chip-face" title={visibleText(tip)} disabled={!read} onClick={onFrames}>
      {middle ? <img src={`data:image/jpeg;base64,${middle.data}`} alt="" /> : <span className="zv-chat-chip-kind">VIDEO</span>}
      <span className="zv-chat-chip-badge">{read ? `${length} · ${frames(read.frames.length)}` : video.total > 0 ? `Reading ${video.done}/${video.total}` : "Reading"}</span>
    </button>
  );
}

function fileTip(file: ChatFile | null, name: string): string {
  if (!file) return `Reading ${name}…`;
  const tip = `${name}\n${visibleText(file.path)}`;
  return file.copied ? `${tip}\nA copy goes to the agent` : tip;
}

/** `imageNumber` is the image's place among the message's direct images. */
export function AttachmentChip({ attachment: a, imageNumber, onRemove, onFrames }: { attachment: Attachment; imageNumber: number; onRemove: () => void; onFrames: () => void }) {
  const name = visibleText(a.name);
  return (
    <span className="zv-chat-chip" data-attachment={a.kind} data-file-kind={a.kind === "file" ? a.file?.kind : undefined} data-ready={a.kind === "video" ? a.read !== null : a.kind !== "file" || a.file !== null}>
      {a.kind === "image" && <img src={`data:${a.image.mediaType};base64,${a.image.data}`} alt="" title={`Image ${imageNumber}: ${name}`} />}
      {a.kind === "video" && <VideoFace video={a} onFrames={onFrames} />}
      <span className="zv-chat-chip-name" title={a.kind === "file" ? fileTip(a.file, name) : name}>{name}</span>
      {a.kind === "file" && <span className="zv-chat-chip-detail">{a.file ? fileDetails(a.file, a.pdf?.pages ?? null) : "Reading…"}</span>}
      <button type="button" className="zv-icon-btn" aria-label={`Remove ${name}`} onClick={onRemove}>×</button>
    </span>
  );
}
