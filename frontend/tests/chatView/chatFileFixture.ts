import type { ChatFile, ChatFileKind } from "../../src/chatView/chatFiles";

/** A file as the back end answers for it after storing it. */
export const storedFile = (name: string, size: number, kind: ChatFileKind, more: Partial<ChatFile> = {}): ChatFile => ({
  path: `/store/${name}`, name, size, kind, mediaType: "application/octet-stream", copied: true,
  text: null, textChars: 0, textLines: 0, textPath: null, parts: null, ...more,
});
