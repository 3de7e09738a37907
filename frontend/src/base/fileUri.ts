// File URIs as language servers read and write them: each path segment percent-encoded, so a
// server's URI leads back to the same POSIX path byte for byte.

export function fileUri(path: string): string {
  return `file://${path.split("/").map(encodeURIComponent).join("/")}`;
}

/** The path of a `file:` URI, or null for any other scheme or a malformed escape. */
export function uriPath(uri: string): string | null {
  const match = /^file:\/\/(?:localhost)?(\/[^?#]*)$/i.exec(uri);
  if (!match) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}
