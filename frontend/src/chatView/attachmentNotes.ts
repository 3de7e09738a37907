import { formatDuration } from "../base/mediaKinds";

// The lines a message carries about its videos and files, and reading them back for display. Names
// and paths come from the file system, where a name may hold quotes, brackets and line breaks: each
// is made harmless so that no name can close a note early or start a note line of its own.

export interface VideoNote {
  name: string;
  duration: number;
  width: number;
  height: number;
  /** The number of its first image in the message, from 1. */
  first: number;
  times: number[];
}

export interface FileNote {
  name: string;
  details: string;
  path: string;
  how: string;
  /** The text that goes with the note, or null when none does. */
  text: string | null;
}

export interface ParsedVideo {
  name: string;
  duration: string;
  size: string;
  first: number;
  count: number;
  times: string[];
}

export interface ParsedFile {
  name: string;
  details: string;
  path: string;
  how: string;
  /** The first image and number of page images that went with it, when any did. */
  pages: { first: number; count: number } | null;
}

/** Quotes and line breaks become blanks, square brackets round ones. */
export function noteText(text: string): string {
  return text.replace(/["\r\n\u0085\u2028\u2029]/g, " ").replace(/\[/g, "(").replace(/\]/g, ")");
}

const clipName = (name: string) => noteText(name) || "video";

/** Frame times read "0:02.9" under a minute. */
export const frameTime = (seconds: number) => formatDuration(seconds, 60);

export function videoNote(v: VideoNote): string {
  const times = v.times.map(frameTime).join(", ");
  const which = v.times.length === 1 ? `image ${v.first} is a frame of it` : `images ${v.first}–${v.first + v.times.length - 1} are frames of it`;
  return `[Video "${clipName(v.name)}" (${formatDuration(v.duration)}, ${v.width}×${v.height}): ${which} at ${times} (its sound is not included)]`;
}

/** The note line, followed by the file's text block when its text goes along. */
export function fileNote(f: FileNote): string {
  const line = `[File "${noteText(f.name)}" (${f.details}) at "${noteText(f.path)}": ${f.how}]`;
  return f.text === null ? line : `${line}\n<file name="${noteText(f.name)}">\n${f.text.trimEnd()}\n</file>`;
}

/** A text can go inline unless a line of its own would end the block early. */
export const inlineable = (text: string) => !/(^|\n)<\/file>\r?(\n|$)/.test(text);

const VIDEO = /^\[Video "([^"\r\n]*)" \(([^,()]+), (\d+×\d+)\): (?:image (\d+) is a frame of it at ([^()]+)|images (\d+)–(\d+) are frames of it at ([^()]+)) \(its sound is not included\)\]$/;
const FILE = /^\[File "([^"\r\n]*)" \(([^"]*?)\) at "([^"\r\n]*)": (.*)\]$/;
const PAGES = /^images? (\d+)(?:–(\d+))? (?:is|are) its pages? /;

/**
 * Takes the leading note lines (and each file's text block) off a sent message: the records for
 * the chips and the text the user typed.
 */
export function parseNotes(message: string): { videos: ParsedVideo[]; files: ParsedFile[]; text: string } {
  const lines = message.split("\n");
  const videos: ParsedVideo[] = [];
  const files: ParsedFile[] = [];
  let i = 0;
  for (; i < lines.length; i++) {
    const video = VIDEO.exec(lines[i]);
    if (video) {
      const first = Number(video[4] ?? video[6]);
      const times = (video[5] ?? video[8]).split(", ");
      videos.push({ name: video[1], duration: video[2], size: video[3], first, count: video[4] ? 1 : Number(video[7]) - first + 1, times });
      continue;
    }
    const file = FILE.exec(lines[i]);
    if (!file) break;
    const pages = PAGES.exec(file[4]);
    files.push({
      name: file[1], details: file[2], path: file[3], how: file[4],
      pages: pages ? { first: Number(pages[1]), count: pages[2] ? Number(pages[2]) - Number(pages[1]) + 1 : 1 } : null,
    });
    if (lines[i + 1]?.startsWith("<file name=\"")) {
      const end = lines.indexOf("</file>", i + 2);
      if (end > 0) i = end;
    }
  }
  if (videos.length === 0 && files.length === 0) return { videos, files, text: message };
  while (i < lines.length && lines[i].trim() === "") i++;
  return { videos, files, text: lines.slice(i).join("\n") };
}
