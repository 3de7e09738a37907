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

/** The program in a real window on a folder of its own, with a plain shell and `renderer` named for the run ("" names none); the folder trusted. */
async function shellWindow(t, renderer) {
  const folder = tempDir("zuvo-e2e-window-panes-");
  writeFileSync(join(folder, "notes.txt"), "notes\n");
  const bin = tempDir("zuvo-e2e-window-bin-");
  writeFileSync(join(bin, "bash"), '#!/bin/sh\nexec /bin/bash --norc --noprofile "$@"\n', { mode: 0o755 });
  const env = { ZUVO_OPEN_PATH: folder, SHELL: join(bin, "bash"), HOME: tempDir("zuvo-e2e-window-home-"), PS1: "$ ", ZUVO_TERMINAL_RENDERER: renderer };
  const xvfb = startXvfb("1280x900x24");
  t.after(() => xvfb.server.kill());
  const display = await until(async () => xvfb.display(), "Xvfb");
  const program = await startWindowProgram({ display, dataDir: tempDir("zuvo-e2e-window-data-"), env, binary });
  t.after(() => program.stop());
  await trustWorkbench(program.page);
  return program.page;
}

test("a terminal pane closed while its cursor blinks lets its renderer go in the real window", { skip, timeout: 300_000 }, async (t) => {
  const page = await shellWindow(t, "webgl");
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

test("terminal panes of a window composited on the CPU draw with the DOM, each showing its program's output, with the keyboard or without", { skip, timeout: 300_000 }, async (t) => {
  // Xvfb's GL is Mesa's software rasteriser, so the window's page is composited on the CPU. There
  // WebKit showed a WebGL terminal's canvas as it was at its last full repaint: panes without the
  // keyboard kept their first prompt while their output went on.
  // No renderer named for the run: the window picks it.
  const page = await shellWindow(t, "");
  await page.evaluate(() => {
    const dock = window.__zuvoDock;
    for (let i = 0; i < 4; i++) {
      const params = { kind: "shell", sessionId: null, agentId: null, cwd: null, shell: null, launch: true, resume: false, task: `echo "pane $((${i} * 7))"` };
      const last = dock.groups.filter((g) => g.api.location.type === "grid").at(-1);
      dock.addPanel({ id: `window-panes-${i}`, component: "session", params, title: `T${i}`, ...(last ? { position: { referenceGroup: last, direction: "right" } } : {}) });
    }
  });
  const shown = () =>
    page.evaluate(() =>
      [...document.querySelectorAll(".zv-session-pane")].map((pane) => ({
        renderer: pane.querySelector("[data-renderer]")?.dataset.renderer,
        text: pane.querySelector(".xterm-rows")?.textContent ?? "",
      })),
    );
  // Each pane's output as the shell computed it, not its echoed command line.
  await until(async () => {
    const panes = await shown();
    return panes.length === 4 && [0, 7, 14, 21].every((n) => panes.some((p) => p.text.includes(`pane ${n}$`)));
  }, "every pane's output on its screen", 60_000).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await shown())}`));
  assert.deepEqual((await shown()).map((p) => p.renderer), ["dom", "dom", "dom", "dom"]);
});
