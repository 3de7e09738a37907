import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../fixtures/fakeBridge";

describe("window zoom", () => {
  it("hands the native side the level, which it turns into the page scale, and stores it", async () => {
    vi.resetModules();
    const bridge = installFakeBridge(() => null);
    const zoom = await import("../../src/workbench/zoom");
    await zoom.setZoom(-1);
    await zoom.setZoom(2.5);
    await zoom.setZoom(0);
    zoom.showZoom(9);
    await vi.waitFor(() => expect(bridge.argsOf("window_set_zoom")).toHaveLength(4));
    expect(bridge.argsOf("window_set_zoom").map((a) => a.level)).toEqual([-1, 2.5, 0, 6]);
    expect(bridge.argsOf("settings_set_user")).toEqual([
      { key: "window.zoomLevel", value: -1 },
      { key: "window.zoomLevel", value: 2.5 },
      { key: "window.zoomLevel", value: null },
    ]);
  });
});
