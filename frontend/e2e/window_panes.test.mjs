// End-to-end in the real window (WebKitGTK under Xvfb, the page driven through WebKit's inspector):
// a closed terminal pane leaves nothing of its emulator behind, even closed while its cursor blinks.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { tempDir, until } from "./harness.mjs";
import { closePanes, startWindowProgram, trustWorkbench } from "./window_page.mjs";
import { realWindowSkip, startXvfb } from "./xvfb.mjs";

const binary = process.env.ZUVO_BINARY;
const skip = realWindowSkip();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("a terminal pane closed while its cursor blinks lets its renderer go in the real window", { skip, timeout: 300_000 }, async (t) => {
  const folder = tempDir("zuvo-e2e-window-panes-");
  writeFileSync(join(folder, "notes.txt"), "notes\n");
  const bin = tempDir("zuvo-e2e-window-bin-");
  writeFileSync(join(bin, "bash"), '#!/bin/sh\nexec /bin/bash --norc --noprofile "$@"\n', { mode: 0o755 });
  const env = { ZUVO_OPEN_PATH: folder, SHELL: join(bin, "bash"), HOME: tempDir("zuvo-e2e-window-home-"), PS1: "$ ", ZUVO_TERMINAL_RENDERER: "webgl" };
  const xvfb = startXvfb("1280x900x24");
  t.after(() => xvfb.server.kill());
  const display = await until(async () => xvfb.display(), "Xvfb");
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-e2e-window-data-"), env, binary });
  t.after(() => program.stop());
  const { page } = program;

  await trustWorkbench(page);
  await page.evaluate(() =>
    window.__zuvoDock.addPanel({
      id: "window-panes-shell",
      component: "session",
      params: { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: true, resume: false },
      title: "Terminal",
      renderer: "always",
    }),
  );
  await until(() => page.evaluate(() => document.querySelector(".zv-session-pane")?.dataset.phase === "live"), "the shell to run", 30_000);
  await until(() => page.evaluate(() => document.querySelector("[data-renderer=webgl] canvas") !== null), "the WebGL renderer", 30_000);
  // The keyboard in the terminal, so its cursor blinks; then its canvases are watched.
  const watched = await page.evaluate(async () => {
    document.querySelector(".zv-session-pane .xterm-helper-textarea").focus();
    await new Promise((r) => setTimeout(r, 1500));
    const canvases = [...document.querySelectorAll("[data-renderer=webgl] canvas")];
    window.__closedPaneCanvases = canvases.map((canvas) => new WeakRef(canvas));
    return { canvases: canvases.length, focused: document.activeElement?.classList.contains("xterm-helper-textarea") };
  });
  assert.ok(watched.canvases > 0, "the WebGL renderer draws on canvases of its own");
  assert.equal(watched.focused, true);

  // Closed as its tab's button does, then "Stop Process" for the shell that still runs.
  await closePanes(page, ["window-panes-shell"]);
  await until(() => page.evaluate(() => !window.__zuvoDock.getPanel("window-panes-shell") && document.querySelector(".zv-session-pane") === null), "the pane to close", 30_000);
  await sleep(1500);
  await page.collectGarbage();
  await page.collectGarbage();
  const kept = await page.evaluate(() => window.__closedPaneCanvases.filter((ref) => ref.deref() !== undefined).length);
  assert.equal(kept, 0, "no canvas of the closed pane is kept");
});
