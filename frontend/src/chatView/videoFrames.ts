import { frameCount, frameTimes, seekTime } from "./frameTimes";

// Stills of a video, read in the page: a muted <video> is seeked to each frame's time and drawn
// onto a canvas, then encoded as JPEG.

export interface VideoFrame {
  /** Seconds into the clip, to a tenth. */
  at: number;
  /** Base64 JPEG. */
  data: string;
}

export interface VideoRead {
  duration: number;
  width: number;
  height: number;
  frames: VideoFrame[];
}

/** A failure the user is told about, completing "{name} …". */
export class VideoReadError extends Error {}

const LOAD_MS = 30_000;
const SEEK_MS = 20_000;
const MAX_SIDE = 1280;
const QUALITY = 0.82;
const UNPLAYABLE = "is in a format this window cannot play (MP4 with H.264 and WebM work)";

/** Resolves on `event`, rejects on the element's error, a timeout or an abort. */
function once(video: HTMLVideoElement, event: string, ms: number, late: string, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const done = (fn: () => void) => {
      clearTimeout(timer);
      video.removeEventListener(event, ok);
      video.removeEventListener("error", failed);
      signal.removeEventListener("abort", aborted);
      fn();
    };
    const ok = () => done(resolve);
    const failed = () => done(() => reject(new VideoReadError(video.error?.code === MediaError.MEDIA_ERR_SRC_NOT_SUPPORTED ? UNPLAYABLE : "could not be read as a video")));
    const aborted = () => done(() => reject(signal.reason));
    const timer = setTimeout(() => done(() => reject(new VideoReadError(late))), ms);
    video.addEventListener(event, ok);
    video.addEventListener("error", failed);
    signal.addEventListener("abort", aborted);
  });
}

/** Its length; a clip that does not say learns it from a seek far past its end. */
async function learnDuration(video: HTMLVideoElement, signal: AbortSignal): Promise<number> {
  if (Number.isFinite(video.duration) && video.duration > 0) return video.duration;
  const seeked = once(video, "seeked", SEEK_MS, "does not tell how long it is", signal);
  video.currentTime = 1e9;
  await seeked;
  if (Number.isFinite(video.duration) && video.duration > 0) return video.duration;
  throw new VideoReadError("does not tell how long it is");
}

function drawFrame(video: HTMLVideoElement): string {
  const scale = Math.min(1, MAX_SIDE / Math.max(video.videoWidth, video.videoHeight));
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(video.videoWidth * scale));
  canvas.height = Math.max(1, Math.round(video.videoHeight * scale));
  canvas.getContext("2d")!.drawImage(video, 0, 0, canvas.width, canvas.height);
  const url = canvas.toDataURL("image/jpeg", QUALITY);
  canvas.width = 0;
  canvas.height = 0;
  return url.slice(url.indexOf(",") + 1);
}

/**
 * Reads the frames of the video at `src`: `wanted` of them (null for the automatic count), no more
 * than `room`. Progress is reported as frames done of the total; an abort rejects with its reason.
 */
export async function readVideoFrames(src: string, wanted: number | null, room: number, signal: AbortSignal, progress: (done: number, total: number) => void): Promise<VideoRead> {
  const video = document.createElement("video");
  video.muted = true;
  // A workspace video comes from the media server: read across origins, its frames can be drawn
  // onto a canvas that still encodes.
  video.crossOrigin = "anonymous";
  video.preload = "auto";
  video.playsInline = true;
  try {
    const loaded = once(video, "loadeddata", LOAD_MS, "took too long to read", signal);
    video.src = src;
    await loaded;
    if (video.videoWidth === 0 || video.videoHeight === 0) throw new VideoReadError("has no picture");
    const duration = await learnDuration(video, signal);
    const count = frameCount(duration, wanted, room);
    if (count === 0) throw new VideoReadError("leaves no room for frames: a message carries at most so many images");
    const times = frameTimes(duration, count);
    const frames: VideoFrame[] = [];
    progress(0, times.length);
    for (const at of times) {
      const seeked = once(video, "seeked", SEEK_MS, "took too long to read", signal);
      video.currentTime = seekTime(at, duration);
      await seeked;
      frames.push({ at, data: drawFrame(video) });
      progress(frames.length, times.length);
    }
    return { duration, width: video.videoWidth, height: video.videoHeight, frames };
  } finally {
    video.removeAttribute("src");
    video.load();
  }
}
