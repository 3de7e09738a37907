// End-to-end in the real window (WebKitGTK under Xvfb, the pointer moved and clicked through the X
// server): a tooltip that comes up for an element a click has just removed goes with it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { tempDir, until } from "./harness.mjs";
import { startWindowProgram } from "./window_page.mjs";
import { realWindowSkip, startXvfb } from "./xvfb.mjs";

const binary = process.env.ZUVO_BINARY;
const skip = realWindowSkip(["Xvfb", "xdotool"]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("the trust banner's tooltip goes with the banner when its button is clicked at once", { skip, timeout: 120_000 }, async (t) => {
  const xvfb = startXvfb("1024x700x24");
  t.after(() => xvfb.server.kill());
  const display = await until(async () => xvfb.display(), "Xvfb");
  const env = { ZUVO_OPEN_PATH: tempDir("zuvo-e2e-window-tooltip-"), HOME: tempDir("zuvo-e2e-window-tooltip-home-") };
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-e2e-window-tooltip-data-"), env, binary });
  t.after(() => program.stop());
  const { page } = program;
  const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" }).trim();
  // A tooltip is a window of its own, named after the program (the main window is named after the folder).
  const tooltipsShown = () => {
    try {
      return xdotool("search", "--onlyvisible", "--name", "^zuvoforge$").split("\n").filter(Boolean);
    } catch {
      return []; // xdotool fails when it finds none
    }
  };

  await until(() => page.evaluate(() => document.querySelector(".zv-trust-banner button") !== null), "the trust banner", 30_000);
  const main = xdotool("search", "--onlyvisible", "--name", "ZUVOFORGE").split("\n")[0];
  const window = Object.fromEntries(xdotool("getwindowgeometry", "--shell", main).split("\n").map((l) => l.split("=")));
  const button = await page.evaluate(() => {
    const box = [...document.querySelectorAll(".zv-trust-banner button")].find((b) => b.textContent.includes("Trust")).getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  });
  // The pointer comes to the button (under the banner's tooltip) and clicks it in the same moment,
  // before the tooltip is up: the tooltip comes up after the click, for a banner that is gone.
  xdotool("mousemove", String(Number(window.X) + button.x), String(Number(window.Y) + button.y), "click", "1");
  await until(() => page.evaluate(() => document.querySelector(".zv-trust-banner") === null), "the banner to go", 10_000);
  // Past the window's tooltip delay, and the page's second look after it.
  await sleep(2500);
  assert.deepEqual(tooltipsShown(), [], "no tooltip stays up once its banner went");
});
