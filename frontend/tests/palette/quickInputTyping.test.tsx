import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { QuickInput } from "../../src/palette/QuickInput";
import { quickInputShow, quickInputStore, setQuickInputSink, type QuickInputEvent } from "../../src/services/quickInputStore";
import { nextFrames, typeKeys } from "../fixtures/typing";

// An extension's input box under a fast typist: the keys typed as it opens are the first ones in it.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root | null = null;
const values: string[] = [];

function open(value?: string, valueSelection?: [number, number]): void {
  host = document.body.appendChild(document.createElement("div"));
  const editor = document.body.appendChild(document.createElement("textarea"));
  editor.focus();
  root = createRoot(host);
  setQuickInputSink((_, event: QuickInputEvent) => event.type === "value" && values.push(event.value));
  act(() => root!.render(<QuickInput />));
  act(() => quickInputShow(1, { kind: "input", title: "Branch name", value, valueSelection }));
  editor.remove();
}

afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  quickInputStore.set({ session: null, state: null });
  values.length = 0;
});

describe("an extension's input box", () => {
  it.each([
    { case: "empty", value: undefined, selection: undefined, typed: "feature", shown: "feature" },
    { case: "with a value, typed over as it is selected", value: "main", selection: undefined, typed: "dev", shown: "dev" },
    { case: "with a value and the caret at its end", value: "fix/", selection: [4, 4] as [number, number], typed: "ui", shown: "fix/ui" },
  ])("takes the keys typed as it opens: $case", async ({ value, selection, typed, shown }) => {
    open(value, selection);
    const box = host.querySelector<HTMLInputElement>(".zv-palette-input")!;
    expect(document.activeElement).toBe(box);
    typeKeys(typed.slice(0, 1));
    await nextFrames();
    typeKeys(typed.slice(1));
    expect(box.value).toBe(shown);
    expect(values.at(-1)).toBe(shown);
  });
});
