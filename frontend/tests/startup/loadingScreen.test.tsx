import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../../src/startup/startup", () => ({ startup: () => new Promise(() => undefined) }));
import { Root } from "../../src/startup/Root";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the loading screen", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows only once start-up has taken a quarter of a second", () => {
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    act(() => root.render(<Root />));
    const screen = () => host.querySelector('[data-screen="loading"]');
    expect(screen()).toBeNull();
    act(() => vi.advanceTimersByTime(240));
    expect(screen()).toBeNull();
    act(() => vi.advanceTimersByTime(20));
    expect(screen()).not.toBeNull();
    act(() => root.unmount());
    host.remove();
  });
});
