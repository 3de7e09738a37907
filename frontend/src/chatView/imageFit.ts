import type { ChatImage } from "./chatSession";

// Agents take PNG, JPEG, GIF and WebP of at most 5 MiB. Any other picture the window can draw (BMP,
// ICO, SVG, AVIF, or one too large) is drawn again smaller and encoded as PNG, or as JPEG when even
// the PNG would be too large.

export const IMAGE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"];
export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
const MAX_SIDE = 2048;
const NO_SIZE = 1024;
const JPEG_QUALITY = 0.88;

/** A decoded picture that can be drawn at a size and encoded; answers base64 without a prefix. */
export interface Drawable {
  width: number;
  height: number;
  encode(width: number, height: number, type: "image/png" | "image/jpeg", quality?: number): Promise<string>;
  release?(): void;
}

export class ImageError extends Error {}

export const sentAsIs = (mediaType: string, size: number) => IMAGE_TYPES.includes(mediaType) && size <= MAX_IMAGE_BYTES;

/** The drawing size: at most 2048 pixels on the longest side, never larger than the picture. */
export function fittedSize(width: number, height: number): { width: number; height: number } {
  if (!(width > 0 && height > 0)) return { width: NO_SIZE, height: NO_SIZE };
  const scale = Math.min(1, MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Bytes a base64 text stands for, near enough to hold it against the limit. */
const decodedBytes = (data: string) => (data.length * 3) / 4;

export async function fitImage(picture: Drawable): Promise<ChatImage> {
  const { width, height } = fittedSize(picture.width, picture.height);
  const png = await picture.encode(width, height, "image/png");
  if (decodedBytes(png) <= MAX_IMAGE_BYTES) return { mediaType: "image/png", data: png };
  return { mediaType: "image/jpeg", data: await picture.encode(width, height, "image/jpeg", JPEG_QUALITY) };
}

export function base64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/**
 * The picture as an agent takes it: unchanged when it may go as it is, else redrawn by `draw`.
 * `draw` rejects with an ImageError when the window cannot decode it.
 */
export async function imageForMessage(blob: Blob, mediaType: string, draw: (blob: Blob) => Promise<Drawable>): Promise<ChatImage> {
  if (sentAsIs(mediaType, blob.size)) return { mediaType, data: base64(new Uint8Array(await blob.arrayBuffer())) };
  const picture = await draw(blob);
  try {
    return await fitImage(picture);
  } finally {
    picture.release?.();
  }
}

/** Decodes in an <img> (which, unlike createImageBitmap, takes SVG) and draws on a canvas. */
export async function drawInPage(blob: Blob): Promise<Drawable> {
  const url = URL.createObjectURL(blob);
  const img = new Image();
  img.src = url;
  try {
    await img.decode();
  } catch {
    URL.revokeObjectURL(url);
    throw new ImageError("is not an image this window can show");
  }
  return {
    width: img.naturalWidth,
    height: img.naturalHeight,
    async encode(width, height, type, quality) {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d");
      if (!context) throw new ImageError("is not an image this window can show");
      if (type === "image/jpeg") {
        // JPEG has no transparency: what was clear shows white, not black.
        context.fillStyle = "#fff";
        context.fillRect(0, 0, width, height);
      }
      context.drawImage(img, 0, 0, width, height);
      const encoded = canvas.toDataURL(type, quality);
      return encoded.slice(encoded.indexOf(",") + 1);
    },
    release: () => URL.revokeObjectURL(url),
  };
}
