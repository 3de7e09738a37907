import type { PDFDocumentProxy } from "pdfjs-dist";
import { loadPdf } from "../../components/loaders";
import { api } from "../../ipc/api";

// PDF pages as pictures for an agent, and opening a document from its bytes with the reasons a
// reader is told when it cannot be opened.

const MAX_SIDE = 1568;
const MAX_SCALE = 3;

/** Opens a document; a failure says "is locked with a password" or "is not a PDF that can be read". */
export async function openPdfBytes(data: Uint8Array): Promise<PDFDocumentProxy> {
  const { pdfjs, PDF_RESOURCES } = await loadPdf();
  try {
    // The worker takes the buffer it is given; the caller keeps its own.
    return await pdfjs.getDocument({ data: data.slice(), ...PDF_RESOURCES }).promise;
  } catch (error) {
    throw new Error((error as { name?: string })?.name === "PasswordException" ? "is locked with a password" : "is not a PDF that can be read");
  }
}

/** A workspace file fetched through the media server and opened, with its size in bytes. */
export async function openPdfFile(path: string): Promise<{ doc: PDFDocumentProxy; size: number }> {
  const url = await api.workspace.mediaUrl({ path });
  const response = await fetch(url);
  if (!response.ok) throw new Error(`could not be read (${response.status})`);
  const data = new Uint8Array(await response.arrayBuffer());
  return { doc: await openPdfBytes(data), size: data.byteLength };
}

/** Page `n` (from 1) drawn on white, its longer side at most 1568 pixels; base64 of the encoded picture. */
export async function pageImage(doc: PDFDocumentProxy, n: number, type: "image/png" | "image/jpeg", quality?: number): Promise<string> {
  const page = await doc.getPage(n);
  const natural = page.getViewport({ scale: 1 });
  const scale = Math.min(MAX_SCALE, MAX_SIDE / Math.max(natural.width, natural.height));
  const viewport = page.getViewport({ scale });
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(viewport.width));
  canvas.height = Math.max(1, Math.round(viewport.height));
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  try {
    await page.render({ canvas, canvasContext: ctx, viewport }).promise;
    const url = canvas.toDataURL(type, quality);
    return url.slice(url.indexOf(",") + 1);
  } finally {
    canvas.width = 0;
    canvas.height = 0;
    page.cleanup();
  }
}

/** The text of every page as "--- Page n ---" and its lines, pages apart by a blank line; "" when no page has any. */
export async function documentText(doc: PDFDocumentProxy): Promise<string> {
  const pages: string[] = [];
  let any = false;
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const content = await page.getTextContent();
    let text = "";
    for (const item of content.items) {
      if (!("str" in item)) continue;
      text += item.str + (item.hasEOL ? "\n" : "");
    }
    text = text.trim();
    if (text !== "") any = true;
    pages.push(`--- Page ${n} ---\n${text}`);
    page.cleanup();
  }
  return any ? pages.join("\n\n") : "";
}
