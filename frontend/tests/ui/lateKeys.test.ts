import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { installLateKeys, keysSettled, lateEdit, resetLateKeys, SETTLE_MS } from "../../src/ui/lateKeys";

function keyAt(key: string, at: number, init: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, "timeStamp", { value: at });
  return event;
}

function pressAt(target: Element, at: number): void {
  const event = new MouseEvent("mousedown", { bubbles: true });
  Object.defineProperty(event, "timeStamp", { value: at });
  target.dispatchEvent(event);
}

function field(html: string): HTMLInputElement | HTMLTextAreaElement {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  document.body.append(holder);
  return holder.firstElementChild as HTMLInputElement | HTMLTextAreaElement;
}

beforeAll(() => installLateKeys());
afterEach(() => {
  document.body.innerHTML = "";
  resetLateKeys();
  vi.useRealTimers();
});

describe("the edit a late key makes", () => {
  it.each([
    ["a character at the caret", "<input value='npx'>", 3, 3, "a", {}, "npxa", 4],
    ["a character over a selection", "<input value='hello'>", 1, 4, "u", {}, "huo", 2],
    ["an astral character", "<input value='x'>", 1, 1, "😀", {}, "x😀", 3],
    ["Backspace over an astral character", "<input value='a😀'>", 3, 3, "Backspace", {}, "a", 1],
    ["Backspace over a selection", "<input value='abcd'>", 1, 3, "Backspace", {}, "ad", 1],
    ["Backspace at the start", "<input value='ab'>", 0, 0, "Backspace", {}, "ab", 0],
    ["Enter in a text area", "<textarea>one</textarea>", 3, 3, "Enter", {}, "one\n", 4],
    ["a character past the field's limit", "<input value='abc' maxlength='3'>", 3, 3, "d", {}, "abc", 3],
  ])("%s", (_, html, start, end, key, init, value, caret) => {
    const f = field(html);
    f.setSelectionRange(start, end);
    expect(lateEdit(f, keyAt(key, 0, init))).toEqual({ value, caret });
  });

  it.each([
    ["a chord", "a", { ctrlKey: true }],
    ["an arrow", "ArrowLeft", {}],
    ["Enter in a one-line field", "Enter", {}],
    ["a key of a composition", "a", { isComposing: true }],
  ])("types nothing for %s", (_, key, init) => {
    expect(lateEdit(field("<input value='x'>"), keyAt(key, 0, init))).toBeNull();
  });
});

describe("keys that arrive after a later click", () => {
  it("go to the field that had the focus, and keys typed after the click stay where they land", () => {
    const command = field("<input>");
    const args = field("<textarea></textarea>");
    const heard: string[] = [];
    command.addEventListener("input", () => heard.push(command.value));
    command.focus();
    command.value = "np";
    pressAt(args, 1000);
    args.focus();

    const late = keyAt("x", 990);
    args.dispatchEvent(late);
    expect(late.defaultPrevented).toBe(true);
    expect(command.value).toBe("npx");
    expect(heard).toEqual(["npx"]);

    const after = keyAt("s", 1010);
    args.dispatchEvent(after);
    expect(after.defaultPrevented).toBe(false);
    expect(command.value).toBe("npx");
  });

  it("are left alone when the field is gone or still has the focus", () => {
    const first = field("<input value='a'>");
    first.focus();
    pressAt(first, 1000);
    const same = keyAt("b", 990);
    first.dispatchEvent(same);
    expect(same.defaultPrevented).toBe(false);

    const other = field("<input>");
    other.focus();
    first.parentElement!.remove();
    const gone = keyAt("c", 995);
    other.dispatchEvent(gone);
    expect(gone.defaultPrevented).toBe(false);
  });

  it("keep the text of a composition that the click ended without committing", () => {
    const objective = field("<textarea></textarea>");
    const button = document.createElement("button");
    document.body.append(button);
    objective.focus();
    objective.dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true }));
    objective.value = "Build ひら";
    pressAt(button, 1000);
    objective.value = "Build ";
    objective.dispatchEvent(new CompositionEvent("compositionend", { bubbles: true, data: "" }));
    expect(objective.value).toBe("Build ひら");
  });
});

describe("waiting for late keys", () => {
  it("waits a settle time after the press and again after each late key", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const command = field("<input>");
    const button = document.createElement("button");
    document.body.append(button);
    command.focus();
    const at = performance.now();
    pressAt(button, at);
    button.focus();
    let settled = false;
    void keysSettled().then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(SETTLE_MS - 20);
    expect(settled).toBe(false);
    button.dispatchEvent(keyAt("z", at - 1));
    expect(command.value).toBe("z");
    await vi.advanceTimersByTimeAsync(SETTLE_MS - 20);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(40);
    expect(settled).toBe(true);
  });

  it("does not wait without a press", async () => {
    await expect(Promise.race([keysSettled().then(() => "settled"), new Promise((r) => setTimeout(() => r("waited"), 5))])).resolves.toBe("settled");
  });
});
