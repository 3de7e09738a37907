// What a pane's canvas shows. Setting a canvas's size clears it, so the newest picture is kept
// and drawn again, scaled, the moment the size changes: a resize shows the page stretched for a
// moment instead of a blank pane until the next frame arrives.

/** A decoded frame (an ImageBitmap in the page); closed once a newer one replaces it. */
export interface Picture {
  close(): void;
}

/** The part of a canvas the picture uses. */
export interface PictureCanvas<P> {
  width: number;
  height: number;
  getContext(kind: "2d"): { drawImage(picture: P, x: number, y: number, width: number, height: number): void } | null;
}

export class CanvasPicture<P extends Picture> {
  private last: P | null = null;
  private ended = false;

  constructor(private readonly canvas: () => PictureCanvas<P> | null) {}

  /** Draws `picture` over the whole canvas and keeps it for the next resize. */
  show(picture: P): void {
    if (this.ended) {
      picture.close();
      return;
    }
    this.last?.close();
    this.last = picture;
    this.draw();
  }

  /** Gives the canvas this size in device pixels (a zero side is left as it is). */
  resize(width: number, height: number): void {
    const el = this.canvas();
    if (!el) return;
    let changed = false;
    if (width > 0 && el.width !== width) {
      el.width = width;
      changed = true;
    }
    if (height > 0 && el.height !== height) {
      el.height = height;
      changed = true;
    }
    if (changed) this.draw();
  }

  /** Lets the kept picture go; pictures shown afterwards are closed at once. */
  end(): void {
    this.ended = true;
    this.last?.close();
    this.last = null;
  }

  private draw(): void {
    const el = this.canvas();
    if (!el || !this.last) return;
    el.getContext("2d")?.drawImage(this.last, 0, 0, el.width, el.height);
  }
}
