import { formatPdfSize } from "../panes/pdf/pdfFormat";
import type { Attachment, PdfRead } from "./attachments";
import { fileNote, inlineable, noteText, videoNote } from "./attachmentNotes";
import type { ChatImage } from "./chatSession";
import { MAX_MESSAGE_IMAGES } from "./frameTimes";

// What a message with attachments becomes on the wire: its images in order (direct ones, then
// video frames, then PDF pages), the documents sent whole, and a note line for each video and file
// ahead of the typed text.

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

export function pdfDetails(size: number, read: PdfRead | null): string {
  const pages = read ? [read.pages === 1 ? "1 page" : `${read.pages.toLocaleString("en-US")} pages`] : [];
  return ["PDF", ...pages, formatPdfSize(size)].join(", ");
}

/** A run of page images: "image 3 is its page 1", "images 3–5 are its pages 1–3 of 9". */
function pagesPart(first: number, count: number, pages: number): string {
  const of = count < pages ? ` of ${pages}` : "";
  return count === 1 ? `image ${first} is its page 1${of}` : `images ${first}–${first + count - 1} are its pages 1–${count}${of}`;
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
    if (a.kind !== "pdf") continue;
    const details = pdfDetails(a.size, a.pdf);
    if (engine === "claude") {
      const whole = a.pdf !== null && a.pdf.pages <= MAX_WHOLE_PDF_PAGES && a.size <= MAX_WHOLE_PDF_BYTES && documentBytes + a.size <= MAX_DOCUMENT_BYTES;
      if (whole) {
        documentBytes += a.size;
        documents.push(a.path);
      }
      const reason = a.pdf === null ? "it could not be read here" : a.pdf.pages > MAX_WHOLE_PDF_PAGES ? "it has more than 100 pages" : "it is too large";
      const how = whole ? "attached whole, as a document" : `not attached whole (${reason}); open it from there, some pages at a time`;
      notes.push(fileNote({ name: a.name, details, path: a.path, how, text: null }));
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
    else if (a.pdf && a.pdf.text !== "" && a.pdf.text.length <= textLeft && inlineable(a.pdf.text)) {
      parts.push("its text follows");
      text = a.pdf.text;
      textLeft -= a.pdf.text.length;
    } else if (a.pdf && a.pdf.text === "" && pageImages.length > 0) parts.push("it has no text, only what the pages show");
    const how = parts.length > 0 ? parts.join("; ") : "open it from there with your tools";
    notes.push(fileNote({ name: a.name, details, path: a.path, how, text }));
  }
  return { text: notes.length > 0 ? `${notes.join("\n")}\n\n${typed}` : typed, images, documents };
}
