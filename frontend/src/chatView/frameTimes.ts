// How many stills of a video go to the agent, and from where in the clip.

/** Images one message may carry in all: direct images, video frames and PDF pages. */
export const MAX_MESSAGE_IMAGES = 32;
export const FRAME_CHOICES = [4, 8, 12, 16] as const;
/** Seeks stop this far before the end, where a decoder may have no frame left to show. */
const END_GUARD = 0.05;

/** One frame every two seconds, 2 to 8 of them; a clip of half a second or less gives one. */
export function automaticFrames(duration: number): number {
  if (duration <= 0.5) return 1;
  return Math.min(8, Math.max(2, Math.ceil(duration / 2)));
}

/** The frames to read: the chosen count or the automatic one, within the room the message has left. */
export function frameCount(duration: number, wanted: number | null, room: number): number {
  return Math.max(0, Math.min(wanted ?? automaticFrames(duration), room));
}

const tenth = (t: number) => Math.round(t * 10) / 10;

/**
 * The times of `count` frames in seconds, to a tenth: a single frame from the middle, more spread
 * evenly between margins of the smaller of 0.25 s and 2 % of the length.
 */
export function frameTimes(duration: number, count: number): number[] {
  if (count <= 0) return [];
  if (count === 1) return [tenth(duration / 2)];
  const margin = Math.min(0.25, duration * 0.02);
  const step = (duration - 2 * margin) / (count - 1);
  return Array.from({ length: count }, (_, i) => tenth(margin + i * step));
}

/** Where to seek for a frame at `at`: never closer to the end than the guard. */
export function seekTime(at: number, duration: number): number {
  return Math.max(0, Math.min(at, duration - END_GUARD));
}
