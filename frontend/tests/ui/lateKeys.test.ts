import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { installLateKeys, keysSettled, LATE_KEY_MS, lateEdit, resetLateKeys, SETTLE_MS } from "../../src/ui/lateKeys";
import { type FakeBridge, installFakeBridge } from "../fixtures/fakeBridge";

// jsdom cannot make a trusted event: keys marked `fromPage` stand for those a script dispatches.
vi.mock("../../src/ui/userEvent", () => ({ fromUser: (event: Event) => !(event as { fromPage?: boolean }).fromPage }));

/** What the window answers when asked for its key counts; null is a page without a window. A
 *  function is called for the answer, which may then come later. */
let windowAnswer: unknown = null;
let bridge: FakeBridge;
beforeEach(() => {
  windowAnswer = null;
  bridge = installFakeBridge((command) => {
    if (command !== "window_keys_before_press") throw new Error(`unexpected ${command}`);
    if (windowAnswer instanceof Error) throw { kind: "Internal", message: windowAnswer.message };
    return typeof windowAnswer === "function" ? windowAnswer() : windowAnswer;
  });
});

/** As in a browser: the program answers the first press that no window counts the keys. */
async function withoutWindow(): Promise<void> {
  windowAnswer = null;
  pressAt(document.body, -1);
  await vi.waitFor(() => expect(bridge.argsOf("window_keys_before_press")).toHaveLength(1));
  await new Promise((resolve) => setTimeout(resolve, 0));
}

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
  vi.unstubAllGlobals();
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

describe("keys that arrive after a later click, by their time stamps", () => {
  beforeEach(withoutWindow);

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
  beforeEach(withoutWindow);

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
});

it("does not wait without a press", async () => {
  await expect(Promise.race([keysSettled().then(() => "settled"), new Promise((r) => setTimeout(() => r("waited"), 5))])).resolves.toBe("settled");
});

describe("waiting for the keys the window counted", () => {
  const counted = (handed: number, beforePress: number | null) => (windowAnswer = { handed, beforePress });

  function form() {
    const objective = field("<textarea></textarea>");
    const button = document.createElement("button");
    document.body.append(button);
    objective.focus();
    return { objective, button };
  }

  /** Starts waiting, and reads after each step whether the wait has ended. */
  function waiting() {
    let settled = false;
    void keysSettled().then(() => (settled = true));
    return {
      after: async (ms: number) => {
        await vi.advanceTimersByTimeAsync(ms);
        return settled;
      },
    };
  }

  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));

  it("waits for exactly the keys handed before the press, however late they come, and no settle time after", async () => {
    const { objective, button } = form();
    objective.dispatchEvent(keyAt("a", 1));
    counted(3, 3);
    const at = performance.now();
    pressAt(button, at);
    button.focus();
    const wait = waiting();
    expect(await wait.after(SETTLE_MS + 300)).toBe(false);
    button.dispatchEvent(keyAt("b", at - 5));
    expect(await wait.after(SETTLE_MS + 300)).toBe(false);
    // A key a script dispatches is not one the window handed.
    button.dispatchEvent(Object.assign(keyAt("x", at + 1), { fromPage: true }));
    expect(await wait.after(10)).toBe(false);
    button.dispatchEvent(keyAt("c", at - 3));
    expect(await wait.after(1)).toBe(true);
    expect(objective.value).toBe("bc");
    expect(bridge.argsOf("window_keys_before_press")).toHaveLength(1);
  });

  it("ends at once when every key before the press has come, though more were handed after it", async () => {
    const { objective, button } = form();
    for (const [key, at] of [["a", 1], ["b", 2], ["c", 3]] as const) objective.dispatchEvent(keyAt(key, at));
    counted(3, 2);
    pressAt(button, performance.now());
    expect(await waiting().after(1)).toBe(true);
  });

  it("gives up on a key that never comes at the cap, and the next press does not wait for it again", async () => {
    const { button } = form();
    counted(1, 1);
    pressAt(button, performance.now());
    const first = waiting();
    expect(await first.after(LATE_KEY_MS - 10)).toBe(false);
    expect(await first.after(20)).toBe(true);
    pressAt(button, performance.now() + 1);
    expect(await waiting().after(1)).toBe(true);
  });

  it("counts from the window's figure when the page took more keys than were handed", async () => {
    const { objective, button } = form();
    for (let i = 0; i < 5; i++) objective.dispatchEvent(keyAt("k", i + 1));
    // The page took five keys, the window handed two: the page counted keys from before its load.
    counted(2, 2);
    pressAt(button, performance.now());
    expect(await waiting().after(1)).toBe(true);
    counted(4, 4);
    pressAt(button, performance.now() + 1);
    const wait = waiting();
    objective.dispatchEvent(keyAt("l", 10));
    expect(await wait.after(1)).toBe(false);
    objective.dispatchEvent(keyAt("m", 11));
    expect(await wait.after(1)).toBe(true);
  });

  it("does not wait for keys typed into a frame, which the page never sees", async () => {
    const frame = document.createElement("iframe");
    const button = document.createElement("button");
    document.body.append(frame, button);
    frame.focus();
    counted(4, 4);
    pressAt(button, performance.now());
    expect(await waiting().after(1)).toBe(true);
  });

  /** A command field that took one key from the window, and an arguments field below it. */
  function commandTyped(text: string) {
    const command = field("<input>");
    const args = field("<textarea></textarea>");
    command.focus();
    command.dispatchEvent(keyAt(text, 1));
    command.value = text;
    return { command, args };
  }

  it("types each key where its place in the count says, held ones once the window answers", async () => {
    const { command, args } = commandTyped("e");
    let answer: (counts: unknown) => void = () => undefined;
    windowAnswer = () => new Promise((resolve) => (answer = resolve));
    // The window handed "c" and "h" before the press, the page takes them after it; their time
    // stamps, as WebKit gives them, lie after the press.
    const at = performance.now();
    pressAt(args, at);
    args.focus();
    const held = [keyAt("c", at + 5), keyAt("h", at + 6), keyAt("x", at + 7)];
    for (const key of held) args.dispatchEvent(key);
    expect(held.map((key) => key.defaultPrevented)).toEqual([true, true, true]);
    expect([command.value, args.value]).toEqual(["e", ""]);
    answer({ handed: 4, beforePress: 3 });
    await vi.advanceTimersByTimeAsync(1);
    expect([command.value, args.value]).toEqual(["ech", "x"]);
    const after = keyAt("y", at - 20);
    args.dispatchEvent(after);
    expect(after.defaultPrevented).toBe(false);
  });

  it("once the count is known, types a key before the press in its field when it comes, whatever its time stamp and however late", async () => {
    const { command, args } = commandTyped("e");
    counted(2, 2);
    const at = performance.now();
    pressAt(args, at);
    args.focus();
    // A busy page may take it seconds later.
    await vi.advanceTimersByTimeAsync(LATE_KEY_MS + 500);
    const late = keyAt("c", at + 20);
    args.dispatchEvent(late);
    const after = keyAt("h", at - 20);
    args.dispatchEvent(after);
    expect([late.defaultPrevented, after.defaultPrevented]).toEqual([true, false]);
    expect(command.value).toBe("ec");
  });

  it("without a count, places held keys by their time stamps and settles as long again after them", async () => {
    const { command, args } = commandTyped("e");
    windowAnswer = () => new Promise((_, refuse) => setTimeout(() => refuse({ kind: "Internal", message: "no answer" }), 300));
    const at = performance.now();
    pressAt(args, at);
    args.focus();
    args.dispatchEvent(keyAt("c", at - 5));
    args.dispatchEvent(keyAt("x", at + 5));
    const wait = waiting();
    expect(await wait.after(310)).toBe(false);
    expect([command.value, args.value]).toEqual(["ec", "x"]);
    expect(await wait.after(SETTLE_MS - 20)).toBe(false);
    expect(await wait.after(30)).toBe(true);
  });

  it("holds no key while nobody is asked: a key the page dispatches, a chord", async () => {
    const input = field("<input>");
    input.focus();
    windowAnswer = () => new Promise(() => undefined);
    pressAt(input, performance.now());
    const scripted = Object.assign(keyAt("a", 1), { fromPage: true });
    const chord = keyAt("c", 1, { ctrlKey: true });
    input.dispatchEvent(scripted);
    input.dispatchEvent(chord);
    expect([scripted.defaultPrevented, chord.defaultPrevented]).toEqual([false, false]);
  });

  it.each([
    ["there is no window", null, 1],
    ["the window has had no press yet", { handed: 2, beforePress: null }, 2],
    ["the call fails", new Error("no main window"), 2],
  ])("waits the settle time when %s", async (_, answer, asks) => {
    windowAnswer = answer;
    const { button } = form();
    for (const at of [1, 2]) {
      pressAt(button, performance.now() + at);
      const wait = waiting();
      expect(await wait.after(SETTLE_MS - 10)).toBe(false);
      expect(await wait.after(20)).toBe(true);
    }
    // A page without a window asks once; it keeps to the settle time after.
    expect(bridge.argsOf("window_keys_before_press")).toHaveLength(asks);
  });
});
