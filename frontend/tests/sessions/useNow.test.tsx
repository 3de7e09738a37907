import { act, Profiler } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Since } from "../../src/sessions/useNow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const NOW = 1_700_000_000_000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: NOW });
});
afterEach(() => vi.useRealTimers());

describe("live durations", () => {
  it("six durations tick together on one timer, in one commit a second, and leave no timer behind", async () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    let commits = 0;
    const starts = [5, 65, 125, 3605, 7, 9].map((s) => NOW - s * 1000);
    act(() =>
      root.render(
        <Profiler id="rows" onRender={() => (commits += 1)}>
          {starts.map((at) => (
            <span key={at}>
              <Since at={at} />
            </span>
          ))}
        </Profiler>,
      ),
    );
    expect(vi.getTimerCount()).toBe(1);
    const texts = () => [...host.querySelectorAll("span")].map((s) => s.textContent);
    expect(texts()).toEqual(["5s", "1m 5s", "2m 5s", "1h 0m", "7s", "9s"]);

    commits = 0;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(texts()).toEqual(["6s", "1m 6s", "2m 6s", "1h 0m", "8s", "10s"]);
    expect(commits).toBe(1);
    expect(vi.getTimerCount()).toBe(1);

    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });
});
