import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const service = vi.hoisted(() => ({ evaluated: [] as string[] }));
vi.mock("../../src/debug/liveDebug", () => ({ debugService: { evaluateInConsole: async (e: string) => void service.evaluated.push(e) } }));

import { DebugConsolePane } from "../../src/debug/DebugConsolePane";
import { debugStore, INITIAL_DEBUG_STATE, writeConsole } from "../../src/debug/debugStore";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

describe("the Debug Console pane", () => {
  let host: HTMLDivElement;
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    debugStore.set(INITIAL_DEBUG_STATE);
    service.evaluated.length = 0;
    host = document.body.appendChild(document.createElement("div"));
    root = createRoot(host);
    act(() => root.render(<DebugConsolePane />));
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });

  const input = () => host.querySelector<HTMLInputElement>("input")!;
  const type = (text: string) => act(() => {
    setValue.call(input(), text);
    input().dispatchEvent(new Event("input", { bubbles: true }));
  });
  const key = (k: string) => act(() => void input().dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true })));

  it("says where output goes, and asks for a session before evaluating", () => {
    expect(host.textContent).toContain("Output of debug sessions appears here.");
    expect(input().disabled).toBe(true);
    expect(input().placeholder).toBe("Start debugging to evaluate expressions");
    act(() => writeConsole("err", "Traceback"));
    expect(host.querySelector(".zv-err")?.textContent).toBe("Traceback");
  });

  it("evaluates on Enter and recalls earlier expressions with the arrow keys", () => {
    act(() => debugStore.update({ activeId: "debug-1" }));
    expect(input().disabled).toBe(false);
    for (const e of ["a", "b", "c"]) {
      type(e);
      key("Enter");
    }
    expect(service.evaluated).toEqual(["a", "b", "c"]);
    expect(input().value).toBe("");
    key("ArrowUp");
    expect(input().value).toBe("c");
    key("ArrowUp");
    key("ArrowUp");
    key("ArrowUp");
    expect(input().value).toBe("a");
    key("ArrowDown");
    expect(input().value).toBe("b");
    key("ArrowDown");
    key("ArrowDown");
    expect(input().value).toBe("");
  });
});
