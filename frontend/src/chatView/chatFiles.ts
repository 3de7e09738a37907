import { fileExtension } from "../base/mediaKinds";
import { formatPdfSize } from "../panes/pdf/pdfFormat";

// A file the back end stored (or referenced) for a chat, and how it is named to the user and the
// agent: its kind in words, then pages, parts or lines, then its size.

export type ChatFileKind = "pdf" | "word" | "excel" | "powerpoint" | "image" | "video" | "audio" | "archive" | "text" | "other";

export interface ChatFile {
  path: string;
  name: string;
  size: number;
  kind: ChatFileKind;
  mediaType: string;
  /** The store holds a copy made for this attachment. */
  copied: boolean;
  /** The text taken from it, when there is some and it is short enough to travel. */
  text: string | null;
  textChars: number;
  textLines: number;
  /** Where an office document's long text was saved. */
  textPath: string | null;
  /** "3 sheets", "1 slide". */
  parts: string | null;
}

const MAX_EXTENSION_IN_NAME = 8;

const FIXED: Partial<Record<ChatFileKind, string>> = {
  pdf: "PDF", text: "text", word: "Word document", excel: "Excel workbook", powerpoint: "PowerPoint deck",
  image: "image", video: "video", audio: "sound file",
};

export function kindName(kind: ChatFileKind, name: string): string {
  const fixed = FIXED[kind];
  if (fixed) return fixed;
  const ext = fileExtension(name).toUpperCase();
  if (kind === "archive") return ext ? `${ext} archive` : "archive";
  return ext && ext.length <= MAX_EXTENSION_IN_NAME ? `${ext} file` : "file";
}

const counted = (n: number, one: string, many: string) => `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;

/**
 * "PDF, 3 pages, 1.2 MB", "Excel workbook, 2 sheets, 12 KB", "text, 1,204 lines, 40 KB". Pages only
 * once a PDF was read; lines only when a text file's text was taken.
 */
export function fileDetails(file: ChatFile, pages: number | null): string {
  const facts = [kindName(file.kind, file.name)];
  if (file.kind === "pdf" && pages !== null) facts.push(counted(pages, "page", "pages"));
  else if (file.parts) facts.push(file.parts);
  else if (file.kind === "text" && file.textLines > 0) facts.push(counted(file.textLines, "line", "lines"));
  facts.push(formatPdfSize(file.size));
  return facts.join(", ");
}
