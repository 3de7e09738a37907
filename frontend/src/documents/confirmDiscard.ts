import { baseName } from "../base/pathKeys";
import { choose } from "../ui/dialogs";
import { dirtyDocs, saveAll, saveDoc, type Doc } from "./registry";

// The questions asked before unsaved work would be lost.

/** Before the folder changes or the window reloads; true to go on. */
export async function confirmDiscardAll(what: string): Promise<boolean> {
  const dirty = dirtyDocs();
  if (dirty.length === 0) return true;
  const names = dirty.slice(0, 5).map((d) => baseName(d.path)).join(", ") + (dirty.length > 5 ? ", …" : "");
  const count = dirty.length === 1 ? "1 file has" : `${dirty.length} files have`;
  const answer = await choose("Unsaved changes", `${count} unsaved changes (${names}). Save before you ${what}?`, [
    { label: "Cancel", value: "cancel" },
    { label: "Don't Save", value: "discard", danger: true },
    { label: "Save All", value: "save", primary: true },
  ]);
  if (answer === "save") return saveAll();
  return answer === "discard";
}

/** Closing the last pane of a dirty document; "discard" when the document goes with the pane. */
export async function confirmCloseDoc(doc: Doc): Promise<"close" | "discard" | "keep"> {
  const answer = await choose("Unsaved changes", `Save changes to ${baseName(doc.path)} before closing?`, [
    { label: "Cancel", value: "cancel" },
    { label: "Don't Save", value: "discard", danger: true },
    { label: "Save", value: "save", primary: true },
  ]);
  if (answer === "save") return (await saveDoc(doc)) ? "close" : "keep";
  return answer === "discard" ? "discard" : "keep";
}
