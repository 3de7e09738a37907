// One screencast frame as the back end sends it: a 4-byte big-endian header length, the JSON
// header and the JPEG.

export interface FrameHeader {
  frame: number;
  width: number;
  height: number;
  scale: number;
}

export interface Frame {
  header: FrameHeader;
  jpeg: Uint8Array;
}

export function decodeFrame(bytes: Uint8Array): Frame | null {
  if (bytes.byteLength < 4) return null;
  const length = new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0);
  if (4 + length > bytes.byteLength) return null;
  try {
    const header = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length))) as FrameHeader;
    if (typeof header.frame !== "number") return null;
    return { header, jpeg: bytes.subarray(4 + length) };
  } catch {
    return null;
  }
}

/** DevTools modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8. */
export function modifierBits(e: { altKey: boolean; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }): number {
  return (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.metaKey ? 4 : 0) | (e.shiftKey ? 8 : 0);
}

const BUTTONS = ["left", "middle", "right", "back", "forward"];
export const buttonName = (button: number): string => BUTTONS[button] ?? "none";
