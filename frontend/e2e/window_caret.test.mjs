// End-to-end in the real window (WebKitGTK under Xvfb, keys typed through the X server as a user
// types them): a text field left alone shows a still caret where its own stood, and the next key
// goes in at that caret and brings the field's own caret back.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { symlinkSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { tempDir, until } from "./harness.mjs";
import { startWindowProgram, trustWorkbench } from "./window_page.mjs";
import { realWindowSkip, startXvfb } from "./xvfb.mjs";

const binary = process.env.ZUVO_BINARY;
const FAKES = resolve(import.meta.dirname, "..", "..", "tests", "fixtures", "agents", "bin");
const skip = realWindowSkip(["Xvfb", "xdotool"]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The page's rest begins this long after the last input (ui/caretRest.ts), with a margin.
const REST_MS = 10_000 + 1_500;
const LAUNCHER = '[role=dialog][aria-label="Launch agents"]';
const OBJECTIVE = `${LAUNCHER} textarea`;

test("a field at rest shows a still caret where its own stood, and the next key goes in there", { skip, timeout: 180_000 }, async (t) => {
  const xvfb = startXvfb("1280x900x24");
  t.after(() => xvfb.server.kill());
  const display = await until(async () => xvfb.display(), "Xvfb");
  // An agent on the PATH, for the launcher to offer.
  const bin = tempDir("zuvo-e2e-window-caret-bin-");
  symlinkSync(join(FAKES, "claude"), join(bin, "claude"));
  const env = { ZUVO_OPEN_PATH: tempDir("zuvo-e2e-window-caret-"), HOME: tempDir("zuvo-e2e-window-caret-home-"), PATH: `${bin}:/usr/local/bin:/usr/bin:/bin` };
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-e2e-window-caret-data-"), env, binary });
  t.after(() => program.stop());
  const { page } = program;
  const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" }).trim();

  await trustWorkbench(page);
  // The launcher, opened by its shortcut.
  await until(
    () => page.evaluate((launcher) => {
      if (!document.querySelector(launcher)) {
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "A", code: "KeyA", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }));
      }
      return document.querySelector(`${launcher} textarea`) !== null;
    }, LAUNCHER),
    "the launch dialog",
    30_000,
  );
  // No window manager: the keyboard goes to the window under the pointer.
  const window = Object.fromEntries(xdotool("getwindowgeometry", "--shell", xdotool("search", "--onlyvisible", "--name", "ZUVOFORGE").split("\n")[0]).split("\n").map((l) => l.split("=")));
  xdotool("mousemove", String(Number(window.X) + 300), String(Number(window.Y) + 300));
  await page.evaluate((objective) => document.querySelector(objective).focus(), OBJECTIVE);
  xdotool("type", "--delay", "30", "fix the parser");
  await until(async () => (await page.evaluate((objective) => document.querySelector(objective).value, OBJECTIVE)) === "fix the parser", "the typed text", 10_000);

  await sleep(REST_MS);
  const rest = await page.evaluate((objective) => {
    const field = document.querySelector(objective);
    const mark = field.nextElementSibling;
    const style = getComputedStyle(field);
    const context = document.createElement("canvas").getContext("2d");
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const fieldBox = field.getBoundingClientRect();
    const markBox = mark?.getBoundingClientRect();
    return {
      isMark: mark?.classList.contains("zv-steady-caret-mark") ?? false,
      ownCaretHidden: getComputedStyle(field).caretColor,
      // Where the caret stands after the text, by the text's own width in the field's font.
      expectedLeft: fieldBox.left + field.clientLeft + parseFloat(style.paddingLeft) + context.measureText(field.value).width,
      markLeft: markBox?.left ?? null,
      markTop: markBox?.top ?? null,
      markHeight: markBox?.height ?? 0,
      fieldTop: fieldBox.top + field.clientTop,
      lineHeight: parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.2,
    };
  }, OBJECTIVE);
  assert.equal(rest.isMark, true, "a still caret stands beside the field at rest");
  assert.equal(rest.ownCaretHidden, "rgba(0, 0, 0, 0)", "the field's own caret is hidden under it");
  assert.ok(Math.abs(rest.markLeft - rest.expectedLeft) <= 2, `the still caret stands after the text: ${rest.markLeft} against ${rest.expectedLeft}`);
  assert.ok(rest.markTop >= rest.fieldTop && rest.markTop + rest.markHeight <= rest.fieldTop + 2 * rest.lineHeight, "on the first line");
  assert.ok(rest.markHeight > 0);

  // The next key: it goes in where the caret stood, and the field's own caret is back.
  xdotool("type", "s");
  await until(async () => (await page.evaluate((objective) => document.querySelector(objective).value, OBJECTIVE)) === "fix the parsers", "the key after the rest", 10_000);
  const woken = await page.evaluate((objective) => {
    const field = document.querySelector(objective);
    return { mark: document.querySelector(".zv-steady-caret-mark") !== null, ownCaret: getComputedStyle(field).caretColor };
  }, OBJECTIVE);
  assert.equal(woken.mark, false, "the still caret goes at the key");
  assert.notEqual(woken.ownCaret, "rgba(0, 0, 0, 0)", "the field's own caret shows again");
});
