import { api } from "../ipc/api";
import type { ChatImage } from "./chatSession";

// Files the user hands to a chat: images go with the message inline, PDFs are stored by the back end
// and sent by path. Sizes are checked before a file is read.

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
export const MAX_PDF_BYTES = 20 * 1024 * 1024;

export type Attachment =
  | { kind: "image"; id: number; name: string; image: ChatImage }
  | { kind: "pdf"; id: number; name: string; path: string };

let counter = 0;

function base64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/** A picture handed in by the workbench (a page's screenshot) as an attachment. */
export const imageAttachment = (name: string, image: ChatImage): Attachment => ({ kind: "image", id: ++counter, name, image });

const isPdf = (file: File) => file.type === "application/pdf" || /\.pdf$/i.test(file.name);

/** Reads one picked, dropped or pasted file into an attachment, or says why it cannot go. */
export async function attachFile(file: File): Promise<Attachment | string> {
  const name = file.name || "pasted image";
  if (IMAGE_TYPES.includes(file.type)) {
    if (file.size > MAX_IMAGE_BYTES) return `${name} is larger than 5 MB, the most an image can be.`;
    const data = base64(new Uint8Array(await file.arrayBuffer()));
    return { kind: "image", id: ++counter, name, image: { mediaType: file.type, data } };
  }
  if (isPdf(file)) {
    if (file.size > MAX_PDF_BYTES) return `${name} is larger than 20 MB, the most a PDF can be.`;
    const stored = (await api.chat.chatFilePut(file, name)) as { path: string };
    return { kind: "pdf", id: ++counter, name, path: stored.path };
  }
  return `${name} cannot be attached here: images (PNG, JPEG, GIF, WebP) and PDFs can.`;
}
