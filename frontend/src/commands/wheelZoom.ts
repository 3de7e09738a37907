// Ctrl+wheel zooms by whole steps however finely the device reports its movement.

const WHEEL_STEP = 100;
const WHEEL_FORGET_MS = 400;

/** Adds up Ctrl+wheel deltas and says which way to zoom once they reach one step. */
export class WheelZoom {
  private sum = 0;
  private last = 0;

  /** deltaMode 0 pixels, 1 lines, 2 pages; lines and pages count as one full step each. */
  add(deltaY: number, deltaMode: number, now: number): "in" | "out" | null {
    if (now - this.last > WHEEL_FORGET_MS) this.sum = 0;
    this.last = now;
    this.sum += deltaMode === 0 ? deltaY : Math.sign(deltaY) * WHEEL_STEP;
    if (Math.abs(this.sum) < WHEEL_STEP) return null;
    const way = this.sum < 0 ? "in" : "out";
    this.sum = 0;
    return way;
  }
}
