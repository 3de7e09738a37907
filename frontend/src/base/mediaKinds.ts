// Which files the media viewer and the PDF viewer show, and how their facts are written.

export type MediaKind = "image" | "video" | "audio";

const KINDS: Record<string, [MediaKind, string]> = {
  png: ["image", "image/png"], jpg: ["image", "image/jpeg"], jpeg: ["image", "image/jpeg"], gif: ["image", "image/gif"],
  webp: ["image", "image/webp"], bmp: ["image", "image/bmp"], ico: ["image", "image/x-icon"], svg: ["image", "image/svg+xml"],
  avif: ["image", "image/avif"],
  mp4: ["video", "video/mp4"], m4v: ["video", "video/mp4"], webm: ["video", "video/webm"], mov: ["video", "video/quicktime"],
  ogv: ["video", "video/ogg"], mkv: ["video", "video/x-matroska"],
  mp3: ["audio", "audio/mpeg"], wav: ["audio", "audio/wav"], ogg: ["audio", "audio/ogg"], oga: ["audio", "audio/ogg"],
  opus: ["audio", "audio/ogg"], m4a: ["audio", "audio/mp4"], aac: ["audio", "audio/aac"], flac: ["audio", "audio/flac"],
};

/** The extension, lower case, of a path's last component; none for ".gitignore" or "Makefile". */
export function fileExtension(path: string): string {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot + 1).toLowerCase();
}

export function mediaKind(path: string): MediaKind | null {
  return KINDS[fileExtension(path)]?.[0] ?? null;
}

export function mediaContentType(path: string): string | null {
  return KINDS[fileExtension(path)]?.[1] ?? null;
}

export function isPdf(path: string): boolean {
  return fileExtension(path) === "pdf";
}

/** "0:05.3" under `shortBelow` seconds (ten for lengths), else "m:ss" or "h:mm:ss". */
export function formatDuration(seconds: number, shortBelow = 10): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "";
  if (seconds < shortBelow) return `0:${seconds.toFixed(1).padStart(4, "0")}`;
  const whole = Math.floor(seconds);
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

/** The media header's size: GB with one decimal, else whole MB or KB. */
export function formatMediaSize(bytes: number): string {
  const GiB = 1024 ** 3;
  const MiB = 1024 ** 2;
  if (bytes >= GiB) return `${(bytes / GiB).toFixed(1)} GB`;
  if (bytes >= MiB) return `${Math.round(bytes / MiB)} MB`;
  return `${Math.max(1, Math.round(bytes / 1024))} KB`;
}
