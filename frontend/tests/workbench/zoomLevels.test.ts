// @vitest-environment node
import { describe, expect, it } from "vitest";
import { clampZoom, zoomInLevel, zoomOutLevel, zoomPercent } from "../../src/workbench/zoom";

describe("zoom", () => {
  it("steps, clamps and scales", () => {
    expect([zoomInLevel(0), zoomInLevel(0.5), zoomOutLevel(0.5), zoomOutLevel(-3), zoomInLevel(6)]).toEqual([1, 1, 0, -3, 6]);
    expect([clampZoom("x"), clampZoom(1.26), clampZoom(99)]).toEqual([0, 1.5, 6]);
    expect([zoomPercent(0), zoomPercent(1), zoomPercent(-1)]).toEqual([100, 120, 83]);
  });
});
