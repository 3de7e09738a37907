import { mediaContentType, mediaKind } from "../base/mediaKinds";
import { baseName } from "../base/pathKeys";
import { api } from "../ipc/api";
import { isErrorKind } from "../ipc/errors";
import { documentText, openPdfBytes, pageImage } from "../panes/pdf/pageImage";
import type { ChatFile } from "./chatFiles";
import type { ChatImage } from "./chatSession";
import { MAX_MESSAGE_IMAGES } from "./frameTimes";
import { drawInPage, ImageError, imageForMessage } from "./imageFit";
import type { VideoRead } from "./videoFrames";

// Files the user hands to a chat: images go with the message inline (redrawn when an agent could
// not take them as they are), videos as stills read in the page, and every other file is stored by
// the back end, which takes the text out of text files and office documents. A stored PDF is read
// here for its pages (and, for Codex, its page pictures and text).

export const MAX_DIRECT_IMAGES = 8;
export const MAX_FILES = 20;
/** The most the back end stores from bytes handed over by the window. */
const MAX_PUT_BYTES = 200 * 1024 * 1024;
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
      /** The source is this composer's object URL: released with the attachment, or kept once sent for the transcript to play. */
      owned: boolean;
      wanted: number | null; done: number; total: number; read: VideoRead | null;
    }
  | {
      kind: "file"; id: number; name: string;
      /** What the back end stored, or null while it is being stored. */
      file: ChatFile | null;
      /** What was read of a PDF here; null for other files and for a PDF that could not be read. */
      pdf: PdfRead | null;
    };

export type Added = { attachment: Attachment; warning?: string } | { warning: string };

/** Told of a file's chip before the file is stored, so that it shows while it is read. */
export type OnReading = (attachment: Attachment) => void;

let counter = 0;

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

/** Why one more file cannot go, or null. */
export function fileRefusal(list: readonly Attachment[]): string | null {
  return list.filter((a) => a.kind === "file").length >= MAX_FILES ? "At most 20 files go with one message." : null;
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

/** A dropped or pasted file's kind: the first part of its media type, else its extension. */
export function droppedKind(type: string, name: string): "image" | "video" | "audio" | null {
  const first = type.split("/")[0];
  if (first === "image" || first === "video" || first === "audio") return first;
  return mediaKind(name);
}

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

/** A picture through the redraw when it needs one; what cannot be decoded becomes a warning. */
async function imageFrom(blob: Blob, mediaType: string, name: string, list: readonly Attachment[]): Promise<Added> {
  const refusal = imageRefusal(list);
  if (refusal) return { warning: refusal };
  try {
    return { attachment: imageAttachment(name, await imageForMessage(blob, mediaType, drawInPage)) };
  } catch (error) {
    if (error instanceof ImageError) return { warning: `${name} ${error.message}.` };
    throw error;
  }
}

const videoRefusal = (list: readonly Attachment[]) => (imagesUsed(list) >= MAX_MESSAGE_IMAGES ? "At most 32 images and video frames go with one message." : null);

/**
 * Stores a file through `store` and reads a PDF's pages; its chip shows from the start. A PDF that
 * cannot be read here still goes, by its stored path, with a warning.
 */
async function storedFile(name: string, list: readonly Attachment[], store: () => Promise<ChatFile>, bytes: (stored: ChatFile) => Promise<Uint8Array>, engine: string, agentName: string, onReading: OnReading): Promise<Added> {
  const refusal = fileRefusal(list);
  if (refusal) return { warning: refusal };
  const holder: Attachment = { kind: "file", id: ++counter, name, file: null, pdf: null };
  onReading(holder);
  const file = await store();
  const attachment: Attachment = { ...holder, file };
  if (file.kind !== "pdf") return { attachment };
  try {
    attachment.pdf = await readPdf(await bytes(file), name, engine, MAX_MESSAGE_IMAGES - imagesUsed(list));
    return { attachment };
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    return { attachment, warning: `${name} ${reason}; ${agentName} gets where it is, to open it itself.` };
  }
}

/**
 * A URL the page can load `path` from. Only the workspace and the chat file store are served, so a
 * file from elsewhere (the user's downloads or screenshots) is stored first and its copy served.
 */
async function servedUrl(path: string): Promise<string> {
  try {
    return await api.workspace.mediaUrl({ path });
  } catch (error) {
    if (!isErrorKind(error, "OutsideWorkspace") && !isErrorKind(error, "NoWorkspace")) throw error;
    const stored = (await api.chat.chatFileFromPath({ path })) as ChatFile;
    return api.workspace.mediaUrl({ path: stored.path });
  }
}

async function fetched(url: string): Promise<Response> {
  const response = await fetch(url);
  if (!response.ok) throw new ImageError(`could not be read (${response.status})`);
  return response;
}

/**
 * A file on disk handed over from elsewhere in the workbench (the explorer, a viewer): pictures and
 * videos through their media URLs, every other file stored by the back end from its path.
 */
export async function attachPath(path: string, list: readonly Attachment[], engine: string, agentName: string, onReading: OnReading): Promise<Added> {
  const name = baseName(path);
  const kind = mediaKind(path);
  if (kind === "image") {
    const refusal = imageRefusal(list);
    if (refusal) return { warning: refusal };
    try {
      const blob = await (await fetched(await servedUrl(path))).blob();
      return await imageFrom(blob, mediaContentType(path) ?? blob.type, name, list);
    } catch (error) {
      if (error instanceof ImageError) return { warning: `${name} ${error.message}.` };
      throw error;
    }
  }
  if (kind === "video") {
    const refusal = videoRefusal(list);
    return refusal ? { warning: refusal } : { attachment: videoAttachment(name, await servedUrl(path), false) };
  }
  // Read from where the back end keeps it: a file from outside the workspace is served as its copy.
  const bytes = async (stored: ChatFile) => {
    const response = await fetch(await api.workspace.mediaUrl({ path: stored.path }));
    if (!response.ok) throw new Error(`could not be read (${response.status})`);
    return new Uint8Array(await response.arrayBuffer());
  };
  return storedFile(name, list, async () => (await api.chat.chatFileFromPath({ path })) as ChatFile, bytes, engine, agentName, onReading);
}

/**
 * Reads one picked, dropped or pasted file into an attachment beside `list`, or says why it cannot
 * go. Anything but a picture or a video is stored by the back end.
 */
export async function attachFile(file: File, list: readonly Attachment[], engine: string, agentName: string, onReading: OnReading): Promise<Added> {
  const name = file.name || "pasted image";
  const kind = droppedKind(file.type, name);
  if (kind === "image") return imageFrom(file, file.type || (mediaContentType(name) ?? ""), name, list);
  if (kind === "video") {
    const refusal = videoRefusal(list);
    return refusal ? { warning: refusal } : { attachment: videoAttachment(name, URL.createObjectURL(file), true) };
  }
  if (file.size > MAX_PUT_BYTES) return { warning: `${name} is larger than 200 MB, the most a file dropped or pasted can be.` };
  let data: Uint8Array<ArrayBuffer> | null = null;
  const bytes = async () => (data ??= new Uint8Array(await file.arrayBuffer()));
  return storedFile(name, list, async () => (await api.chat.chatFilePut(await bytes(), name)) as ChatFile, bytes, engine, agentName, onReading);
}
