// @vitest-environment node
import { describe, expect, it } from "vitest";
import { CanvasPicture, type PictureCanvas } from "../../src/panes/browser/canvasPicture";

// A canvas that, like the real one, forgets what it showed whenever a side is set.
class FakeCanvas implements PictureCanvas<FakePicture> {
  shows: string | null = null;
  drawn: string[] = [];
  private w = 300;
  private h = 150;
  get width() {
    return this.w;
  }
  set width(value: number) {
    this.w = value;
    this.shows = null;
  }
  get height() {
    return this.h;
  }
  set height(value: number) {
    this.h = value;
    this.shows = null;
  }
  getContext() {
    return {
      drawImage: (picture: FakePicture, x: number, y: number, width: number, height: number) => {
        if (picture.closed) throw new Error(`${picture.name} drawn after it was closed`);
        this.shows = picture.name;
        this.drawn.push(`${picture.name} ${x},${y} ${width}x${height}`);
      },
    };
  }
}

class FakePicture {
  closed = false;
  constructor(readonly name: string) {}
  close() {
    this.closed = true;
  }
}

describe("the picture in a Browser pane's canvas", () => {
  it("draws the newest frame again, scaled, when the canvas changes size", () => {
    const canvas = new FakeCanvas();
    const picture = new CanvasPicture<FakePicture>(() => canvas);
    const first = new FakePicture("first");
    const second = new FakePicture("second");
    picture.show(first);
    picture.show(second);
    expect(first.closed).toBe(true);
    expect(second.closed).toBe(false);

    const cases: Array<{ size: [number, number]; expected: [number, number]; redrawn: boolean }> = [
      { size: [800, 600], expected: [800, 600], redrawn: true },
      { size: [800, 600], expected: [800, 600], redrawn: false }, // same size: the canvas keeps its pixels
      { size: [640, 600], expected: [640, 600], redrawn: true }, // one side
      { size: [640, 480], expected: [640, 480], redrawn: true },
      { size: [0, 300], expected: [640, 300], redrawn: true }, // a zero side stays as it was
      { size: [0, 0], expected: [640, 300], redrawn: false },
    ];
    for (const { size, expected, redrawn } of cases) {
      const before = canvas.drawn.length;
      picture.resize(...size);
      expect([canvas.width, canvas.height]).toEqual(expected);
      expect(canvas.shows).toBe("second");
      expect(canvas.drawn.length - before).toBe(redrawn ? 1 : 0);
      if (redrawn) expect(canvas.drawn.at(-1)).toBe(`second 0,0 ${expected[0]}x${expected[1]}`);
    }
  });

  it("leaves a canvas without a frame blank and lets go of its pictures at the end", () => {
    const canvas = new FakeCanvas();
    let present = false;
    const picture = new CanvasPicture<FakePicture>(() => (present ? canvas : null));
    picture.resize(400, 200); // no canvas yet
    present = true;
    picture.resize(400, 200);
    expect(canvas.drawn).toEqual([]);
    expect([canvas.width, canvas.height]).toEqual([400, 200]);

    const kept = new FakePicture("kept");
    picture.show(kept);
    picture.end();
    expect(kept.closed).toBe(true);
    // A frame still being decoded when the pane went is closed, never drawn.
    const late = new FakePicture("late");
    picture.show(late);
    expect(late.closed).toBe(true);
    picture.resize(500, 250);
    expect(canvas.drawn).toEqual(["kept 0,0 400x200"]);
  });
});
