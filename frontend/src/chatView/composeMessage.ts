import type { Attachment, PdfRead } from "./attachments";
import { fileNote, inlineable, noteText, videoNote } from "./attachmentNotes";
import { fileDetails, type ChatFile } from "./chatFiles";
import type { ChatImage } from "./chatSession";
import { MAX_MESSAGE_IMAGES } from "./frameTimes";

// What a message with attachments becomes on the wire: its images in order (direct ones, then
// video frames, then PDF pages), the documents sent whole, and a note line for each video and file
// ahead of the typed text. The files' texts share one budget, in the order they were attached.

export const MAX_WHOLE_PDF_PAGES = 100;
export const MAX_WHOLE_PDF_BYTES = 20 * 1024 * 1024;
export const MAX_DOCUMENT_BYTES = 24 * 1024 * 1024;
export const MAX_FILE_TEXT = 200_000;

export interface ComposedMessage {
  text: string;
  images: ChatImage[];
  /** Stored paths of the PDFs that go whole. */
  documents: string[];
}

const jpeg = (data: string): ChatImage => ({ mediaType: "image/jpeg", data });

/** A file text the back end keeps inline at most; a longer one it leaves out or saves apart. */
const MAX_STORED_TEXT = 100_000;
/** A text file the back end does not read at all. */
const MAX_READ_TEXT_FILE = 16 * 1024 * 1024;
const DOCUMENTS = new Set(["word", "excel", "powerpoint"]);

/** A run of page images: "image 3 is its page 1", "images 3–5 are its pages 1–3 of 9". */
function pagesPart(first: number, count: number, pages: number): string {
  const of = count < pages ? ` of ${pages}` : "";
  return count === 1 ? `image ${first} is its page 1${of}` : `images ${first}–${first + count - 1} are its pages 1–${count}${of}`;
}

/** The budget left and the text, when it may go inline. */
function fits(text: string | null, left: number): text is string {
  return text !== null && text.trim() !== "" && text.length <= left && inlineable(text);
}

/** How the agent gets a PDF for Claude Code: whole as a document, or by its path. */
function claudePdf(file: ChatFile, pdf: PdfRead | null, documentBytes: number): { whole: boolean; how: string } {
  const whole = pdf !== null && pdf.pages <= MAX_WHOLE_PDF_PAGES && file.size <= MAX_WHOLE_PDF_BYTES && documentBytes + file.size <= MAX_DOCUMENT_BYTES;
  if (whole) return { whole, how: "attached whole, as a document" };
  const reason = pdf === null ? "it could not be read here" : pdf.pages > MAX_WHOLE_PDF_PAGES ? "it has more than 100 pages" : "it is too large";
  return { whole, how: `not attached whole (${reason}); open it from there, some pages at a time` };
}

/** How the agent gets any file but a PDF, and the text that goes with the note. */
function otherFile(file: ChatFile, left: number): { how: string; text: string | null } {
  const document = DOCUMENTS.has(file.kind);
  if ((file.kind === "text" || document) && fits(file.text, left)) {
    return { how: file.kind === "text" ? "its text follows" : "its text, taken from the file, follows", text: file.text };
  }
  const how = (h: string) => ({ how: h, text: null });
  if (file.textPath) return how(`its text is too long for a message; read the text taken from it at "${noteText(file.textPath)}"`);
  if (file.kind === "text") {
    // Left out by the back end for its length (or never read, past 16 MiB), or over what is left here.
    const long = file.textChars > MAX_STORED_TEXT || file.size > MAX_READ_TEXT_FILE || (file.text !== null && file.text.length > left);
    if (long) return how("too long for a message; read it from there");
  }
  if (file.kind === "audio") return how("a sound file: you cannot listen to it, but your tools can work with it there");
  if (document && file.text === null && file.textChars <= MAX_STORED_TEXT) return how("ZUVOFORGE found no text in it; open it from there with your tools");
  return how("open it from there with your tools");
}

export function composeMessage(typed: string, attachments: readonly Attachment[], engine: string): ComposedMessage {
  const images: ChatImage[] = [];
  const documents: string[] = [];
  const notes: string[] = [];
  const room = () => MAX_MESSAGE_IMAGES - images.length;
  for (const a of attachments) if (a.kind === "image" && room() > 0) images.push(a.image);
  for (const a of attachments) {
    if (a.kind !== "video" || !a.read) continue;
    const frames = a.read.frames.slice(0, room());
    if (frames.length === 0) continue;
    const first = images.length + 1;
    images.push(...frames.map((f) => jpeg(f.data)));
    notes.push(videoNote({ name: a.name, duration: a.read.duration, width: a.read.width, height: a.read.height, first, times: frames.map((f) => f.at) }));
  }
  let documentBytes = 0;
  let textLeft = MAX_FILE_TEXT;
  for (const a of attachments) {
    if (a.kind !== "file" || !a.file) continue;
    const file = a.file;
    const details = fileDetails(file, a.pdf?.pages ?? null);
    if (file.kind !== "pdf") {
      const { how, text } = otherFile(file, textLeft);
      if (text !== null) textLeft -= text.length;
      notes.push(fileNote({ name: a.name, details, path: file.path, how, text }));
      continue;
    }
    if (engine === "claude") {
      const { whole, how } = claudePdf(file, a.pdf, documentBytes);
      if (whole) {
        documentBytes += file.size;
        documents.push(file.path);
      }
      notes.push(fileNote({ name: a.name, details, path: file.path, how, text: null }));
      continue;
    }
    const parts: string[] = [];
    let text: string | null = null;
    const pageImages = a.pdf ? a.pdf.images.slice(0, room()) : [];
    if (a.pdf && pageImages.length > 0) {
      parts.push(pagesPart(images.length + 1, pageImages.length, a.pdf.pages));
      images.push(...pageImages.map(jpeg));
    }
    if (a.pdf?.textPath) parts.push(`its text is too long for a message; read it from "${noteText(a.pdf.textPath)}"`);
    else if (a.pdf && fits(a.pdf.text, textLeft)) {
      parts.push("its text follows");
      text = a.pdf.text;
      textLeft -= a.pdf.text.length;
    } else if (a.pdf && a.pdf.text === "" && pageImages.length > 0) parts.push("it has no text, only what the pages show");
    const how = parts.length > 0 ? parts.join("; ") : "open it from there with your tools";
    notes.push(fileNote({ name: a.name, details, path: file.path, how, text }));
  }
  return { text: notes.length > 0 ? `${notes.join("\n")}\n\n${typed}` : typed, images, documents };
}
