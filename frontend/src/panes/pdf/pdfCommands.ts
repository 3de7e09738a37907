import type { PDFDocumentProxy } from "pdfjs-dist";
import { isPdf } from "../../base/mediaKinds";
import type { WorkbenchCommand } from "../../commands/registry";
import { dockApi } from "../../dock/dock";
import { openPdfFile } from "./pageImage";
import { sendPdf, sendPdfPages } from "./pdfToAgent";

// The palette's way of sending the PDF in the active pane to an agent, as its header buttons do.

/** The path of the PDF the active pane shows, or null. */
export function activePdfPath(): string | null {
  const panel = dockApi()?.activePanel;
  if (panel?.view.contentComponent !== "editor") return null;
  const path = (panel.params as { path?: unknown } | undefined)?.path;
  return typeof path === "string" && isPdf(path) ? path : null;
}

async function sendActivePages(path: string): Promise<void> {
  // The viewer's document belongs to its pane; this one is opened for the send and closed after.
  const held: { doc?: PDFDocumentProxy } = {};
  try {
    await sendPdfPages(async () => (held.doc = (await openPdfFile(path)).doc), path, null);
  } finally {
    void held.doc?.destroy();
  }
}

function withActivePdf(run: (path: string) => Promise<void>): () => void {
  return () => {
    const path = activePdfPath();
    if (path) void run(path);
  };
}

export function pdfCommands(): WorkbenchCommand[] {
  const active = () => activePdfPath() !== null;
  return [
    { id: "zuvo.pdf.sendToAgent", title: "Send PDF to Agent", category: "Agents", when: active, run: withActivePdf((path) => sendPdf(path, null)) },
    { id: "zuvo.pdf.sendPages", title: "Send PDF Pages to Agent…", category: "Agents", when: active, run: withActivePdf(sendActivePages) },
  ];
}
