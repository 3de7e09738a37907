import type { PDFDocumentProxy } from "pdfjs-dist";
import { baseName } from "../../base/pathKeys";
import { dockApi } from "../../dock/dock";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import { prompt } from "../../ui/dialogs";
import { notify } from "../../ui/notify";
import { sendFileToAgent } from "../fileToAgent";
import { markTargetUsed, messageTargets, pickMessageTarget } from "../messageTargets";
import { pageImage } from "./pageImage";
import { parsePageList } from "./pdfFormat";

// The open PDF into an agent's next message: whole, or some pages as pictures. A terminal agent
// gets each file as a stored copy named in its input.

const activate = (paneId: string) => dockApi()?.getPanel(paneId)?.api.setActive();

/** The whole PDF: Claude Code reads it as a document, Codex gets its pages and text. */
export const sendPdf = sendFileToAgent;

/** Some pages as pictures; `open` gives the document once an agent is there to take them. */
export async function sendPdfPages(open: () => Promise<PDFDocumentProxy>, path: string, at: { x: number; y: number } | null): Promise<void> {
  if (messageTargets().length === 0) return void notify("info", "Open an agent to send it pages.");
  const name = baseName(path);
  let doc: PDFDocumentProxy;
  try {
    doc = await open();
  } catch (error) {
    return void notify("error", `${name} ${errorMessage(error)}.`);
  }
  const pages = doc.numPages;
  const answer = await prompt("Send Pages to Agent", {
    value: "1",
    message: `Pages of ${name} (1–${pages}) to send as images, at most 8: for example 2-4, 7.`,
    validate: (text) => {
      const list = parsePageList(text, pages);
      return typeof list === "string" ? list : null;
    },
  });
  if (answer === null) return;
  const chosen = parsePageList(answer, pages);
  if (typeof chosen === "string") return;
  const target = await pickMessageTarget(messageTargets(), at);
  if (!target) return;
  try {
    for (const n of chosen) {
      const data = await pageImage(doc, n, "image/png");
      const saved = target.view === "terminal" ? String(await api.browser.previewSaveShot({ data })) : null;
      await target.attach({ mediaType: "image/png", data, name: `${name} page ${n}` }, saved);
    }
  } catch (error) {
    return void notify("error", `The pages were not attached: ${errorMessage(error)}`);
  }
  markTargetUsed(target.paneId);
  activate(target.paneId);
  const which = chosen.length === 1 ? `Page ${chosen[0]}` : `${chosen.length} pages`;
  notify("success", `${which} of ${name} attached to ${target.name}'s next message.`);
}
