import { formatDuration } from "../base/mediaKinds";
import { noteText } from "./attachmentNotes";

// The videos sent from this window, by what their note lines say of them, so that the transcript
// can play a video again where the message shows only its frames. The newest are kept; a forgotten
// source this window made is released.

const KEPT = 64;
const sources = new Map<string, string>();

/** "0:05.3", "2:07" or "1:02:07" back to seconds. */
function seconds(duration: string): number {
  return duration.split(":").reduce((total, part) => total * 60 + Number(part), 0);
}

/** "{name}|{rounded duration}|{width}x{height}" from a note's name, duration text and "640×360". */
export function videoKey(name: string, duration: string, size: string): string {
  return `${noteText(name) || "video"}|${Math.round(seconds(duration))}|${size.replace("×", "x")}`;
}

export function rememberVideo(name: string, duration: number, width: number, height: number, src: string): void {
  const key = videoKey(name, formatDuration(duration), `${width}×${height}`);
  sources.delete(key);
  sources.set(key, src);
  while (sources.size > KEPT) {
    const [oldest, url] = sources.entries().next().value as [string, string];
    sources.delete(oldest);
    if (url.startsWith("blob:") && ![...sources.values()].includes(url)) URL.revokeObjectURL(url);
  }
}

export function videoSource(name: string, duration: string, size: string): string | null {
  return sources.get(videoKey(name, duration, size)) ?? null;
}
