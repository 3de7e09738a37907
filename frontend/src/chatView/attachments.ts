import { isPdf as isPdfPath, mediaKind } from "../base/mediaKinds";
import { baseName } from "../base/pathKeys";
import { api } from "../ipc/api";
import { documentText, openPdfBytes, pageImage } from "../panes/pdf/pageImage";
import type { ChatImage } from "./chatSession";
import { MAX_MESSAGE_IMAGES } from "./frameTimes";
import type { VideoRead } from "./videoFrames";

// Files the user hands to a chat: images go with the message inline, videos as stills read in the
// page, PDFs are stored by the back end and read here for their pages (and, for Codex, their page
// pictures and text). Sizes are checked before a file is read.

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
export const MAX_PDF_BYTES = 20 * 1024 * 1024;
export const MAX_DIRECT_IMAGES = 8;
const MAX_PDF_PAGE_IMAGES = 8;
const MAX_INLINE_PDF_TEXT = 100_000;
const PAGE_QUALITY = 0.85;

export interface PdfRead {
  pages: number;
  /** Base64 JPEG of its first pages (Codex only). */
  images: string[];
  text: string;
  /** Where text too long for a message was saved, else null. */
  textPath: string | null;
}

export type Attachment =
  | { kind: "image"; id: number; name: string; image: ChatImage }
  | {
      kind: "video"; id: number; name: string; src: string;
      /** The source is this composer's object URL, released with the attachment. */
      owned: boolean;
      wanted: number | null; done: number; total: number; read: VideoRead | null;
    }
  | { kind: "pdf"; id: number; name: string; path: string; size: number; pdf: PdfRead | null };

export type Added = { attachment: Attachment; warning?: string } | { warning: string };

let counter = 0;

function base64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/** Images the attachments put into a message: direct ones, frames read or being read, PDF pages. */
export function imagesUsed(list: readonly Attachment[], except?: number): number {
  let used = 0;
  for (const a of list) {
    if (a.id === except) continue;
    if (a.kind === "image") used++;
    else if (a.kind === "video") used += a.read ? a.read.frames.length : a.total;
    else used += a.pdf?.images.length ?? 0;
  }
  return used;
}

/** Why one more direct image cannot go, or null. */
export function imageRefusal(list: readonly Attachment[]): string | null {
  if (list.filter((a) => a.kind === "image").length >= MAX_DIRECT_IMAGES) return "At most 8 images go with one message.";
  if (imagesUsed(list) >= MAX_MESSAGE_IMAGES) return "At most 32 images and video frames go with one message.";
  return null;
}

/** A picture handed in by the workbench (a page's screenshot) as an attachment. */
export const imageAttachment = (name: string, image: ChatImage): Attachment => ({ kind: "image", id: ++counter, name, image });

/** A video whose frames are still to be read. */
export const videoAttachment = (name: string, src: string, owned: boolean): Attachment => ({ kind: "video", id: ++counter, name, src, owned, wanted: null, done: 0, total: 0, read: null });

const isPdf = (file: File) => file.type === "application/pdf" || isPdfPath(file.name);
const isVideo = (file: File) => (file.type ? file.type.startsWith("video/") : mediaKind(file.name) === "video");

/** The page count, and for Codex the first pages' pictures and the text; long text is saved beside it. */
export async function readPdf(data: Uint8Array, name: string, engine: string, room: number): Promise<PdfRead> {
  const doc = await openPdfBytes(data);
  try {
    const read: PdfRead = { pages: doc.numPages, images: [], text: "", textPath: null };
    if (engine === "claude") return read;
    const count = Math.max(0, Math.min(doc.numPages, MAX_PDF_PAGE_IMAGES, room));
    for (let n = 1; n <= count; n++) read.images.push(await pageImage(doc, n, "image/jpeg", PAGE_QUALITY));
    const text = await documentText(doc);
    if (text.length > MAX_INLINE_PDF_TEXT) read.textPath = (await api.chat.chatFileSaveText({ name: `${name}.txt`, text })) as string;
    else read.text = text;
    return read;
  } finally {
    void doc.destroy();
  }
}

interface StoredFile {
  path: string;
  size: number;
}

const tooLarge = (name: string) => `${name} is larger than 20 MB, the most a PDF can be.`;
const refused = (name: string) => `${name} cannot be attached here: images (PNG, JPEG, GIF, WebP), videos and PDFs can.`;

/** A stored PDF with what can be read of it here; one that cannot be read still goes, by its path. */
async function withPages(stored: StoredFile, name: string, bytes: () => Promise<Uint8Array>, list: readonly Attachment[], engine: string, agentName: string): Promise<Added> {
  const attachment: Attachment = { kind: "pdf", id: ++counter, name, path: stored.path, size: stored.size, pdf: null };
  try {
    attachment.pdf = await readPdf(await bytes(), name, engine, MAX_MESSAGE_IMAGES - imagesUsed(list));
    return { attachment };
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    return { attachment, warning: `${name} ${reason}; ${agentName} gets where it is, to open it itself.` };
  }
}

/** A PDF on disk handed over from elsewhere in the workbench (its viewer). */
export async function attachPath(path: string, list: readonly Attachment[], engine: string, agentName: string): Promise<Added> {
  const name = baseName(path);
  if (!isPdfPath(path)) return { warning: refused(name) };
  const stored = (await api.chat.chatFileFromPath({ path })) as StoredFile;
  if (stored.size > MAX_PDF_BYTES) return { warning: tooLarge(name) };
  return withPages(stored, name, async () => {
    const response = await fetch(await api.workspace.mediaUrl({ path }));
    if (!response.ok) throw new Error(`could not be read (${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  }, list, engine, agentName);
}

/**
 * Reads one picked, dropped or pasted file into an attachment beside `list`, or says why it cannot
 * go. A PDF that cannot be read here still goes, by its stored path, with a warning.
 */
export async function attachFile(file: File, list: readonly Attachment[], engine: string, agentName: string): Promise<Added> {
  const name = file.name || "pasted image";
  if (IMAGE_TYPES.includes(file.type)) {
    const refusal = imageRefusal(list);
    if (refusal) return { warning: refusal };
    if (file.size > MAX_IMAGE_BYTES) return { warning: `${name} is larger than 5 MB, the most an image can be.` };
    const data = base64(new Uint8Array(await file.arrayBuffer()));
    return { attachment: { kind: "image", id: ++counter, name, image: { mediaType: file.type, data } } };
  }
  if (isVideo(file)) {
    if (imagesUsed(list) >= MAX_MESSAGE_IMAGES) return { warning: "At most 32 images and video frames go with one message." };
    return { attachment: videoAttachment(name, URL.createObjectURL(file), true) };
  }
  if (isPdf(file)) {
    if (file.size > MAX_PDF_BYTES) return { warning: tooLarge(name) };
    const data = new Uint8Array(await file.arrayBuffer());
    const stored = (await api.chat.chatFilePut(data, name)) as StoredFile;
    return withPages(stored, name, async () => data, list, engine, agentName);
  }
  return { warning: refused(name) };
}
