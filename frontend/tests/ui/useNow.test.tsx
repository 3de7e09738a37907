import { act, Profiler } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Since } from "../../src/ui/useNow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const NOW = 1_700_000_000_000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: NOW });
});
afterEach(() => vi.useRealTimers());

describe("live durations", () => {
  it("young durations tick together each second, older ones once a minute, and none is left ticking", async () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    const rendered: string[] = [];
    const ages = [5, 65, 125, 3605, 7, 9];
    act(() =>
      root.render(
        <>
          {ages.map((s) => (
            <Profiler key={s} id={String(s)} onRender={(id) => rendered.push(id)}>
              <span>
                <Since at={NOW - s * 1000} />
              </span>
            </Profiler>
          ))}
        </>,
      ),
    );
    const texts = () => [...host.querySelectorAll("span")].map((s) => s.textContent);
    expect(texts()).toEqual(["5s", "1m", "2m", "1h 0m", "7s", "9s"]);

    rendered.length = 0;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(texts()).toEqual(["6s", "1m", "2m", "1h 0m", "8s", "10s"]);
    // Only the durations whose text changed were drawn again.
    expect(rendered.sort()).toEqual(["5", "7", "9"]);

    // 60 s after the start of the youngest: every text is in minutes, each turning at its own minute.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(54_000);
    });
    expect(texts()).toEqual(["1m", "2m", "3m", "1h 1m", "1m", "1m"]);
    rendered.length = 0;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(30_000);
    });
    expect(rendered).toEqual([]);
    // One timer per duration, each at the moment its text next changes; no second clock.
    expect(vi.getTimerCount()).toBe(ages.length);

    await act(async () => {
      await vi.advanceTimersByTimeAsync(30_000);
    });
    expect(texts()).toEqual(["2m", "3m", "4m", "1h 2m", "2m", "2m"]);

    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });
});
