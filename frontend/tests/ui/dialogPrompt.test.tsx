import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { prompt } from "../../src/ui/dialogs";
import { DialogHost } from "../../src/ui/DialogHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("a prompt", () => {
  it("answers on Enter and keeps that Enter from typing into whatever takes the focus next", async () => {
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    act(() => root.render(<DialogHost />));
    let answer: Promise<string | null> = Promise.resolve(null);
    act(() => void (answer = prompt("Go to Line", { validate: (t) => (/^\d+$/.test(t) ? null : "Enter a line number") })));
    const input = host.querySelector<HTMLInputElement>(".zv-dialog input")!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(input, "12x");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const invalidEnter = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });
    act(() => void input.dispatchEvent(invalidEnter));
    expect(host.querySelector(".zv-dialog")).not.toBeNull();
    act(() => {
      setValue.call(input, "12");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const enter = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true });
    act(() => void input.dispatchEvent(enter));
    expect(enter.defaultPrevented).toBe(true);
    expect(await answer).toBe("12");
    act(() => root.unmount());
    host.remove();
  });

  it.each([
    [{ password: true }, "password"],
    [{}, "text"],
  ])("masks the text only when asked (%j)", async (options, type) => {
    const host = document.body.appendChild(document.createElement("div"));
    const root = createRoot(host);
    act(() => root.render(<DialogHost />));
    let answer: Promise<string | null> = Promise.resolve(null);
    act(() => void (answer = prompt("Token", { value: "s3cret", ...options })));
    const input = host.querySelector<HTMLInputElement>(".zv-dialog input")!;
    expect(input.type).toBe(type);
    act(() => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true })));
    expect(await answer).toBe("s3cret");
    act(() => root.unmount());
    host.remove();
  });
});
