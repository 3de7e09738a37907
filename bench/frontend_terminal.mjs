// Terminal panes with the DOM renderer: the time from a key pressed in the page to its echo drawn,
// and from an input event dispatched in the page to its echo drawn, beside the page's bare
// terminal_write round trip (started from script, and from a key press);
// and drawing the 50 MB that `seq` prints, beside two references of the same run: when the last of
// it arrived at the page over the bridge (the native side's delivery), and the same bytes written
// straight into a bare emulator of the page.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/frontend_terminal.mjs [runs]
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;
const { launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const runs = Number(process.argv[2] ?? 3);
const KEYS = 20;
const SEQ_LAST = 6_500_000; // `seq 1 6500000` prints 50.1 MB

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`terminal timing skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const browser = await launchBrowser();
const echo = [];
const typedEcho = [];
const writeRef = [];
const keyWriteRef = [];
const flood = [];
const arrived = [];
const floodRef = [];
// A "bash" without start-up files, so the prompt is "$ " and nothing but the figures is timed.
const bin = tempDir("zuvo-bench-bin-");
writeFileSync(join(bin, "bash"), "#!/bin/sh\nexec /bin/bash --norc --noprofile \"$@\"\n", { mode: 0o755 });
const env = { ZUVO_TERMINAL_RENDERER: "dom", SHELL: join(bin, "bash"), HOME: tempDir("zuvo-bench-home-"), PS1: "$ " };

for (let r = 0; r < runs; r++) {
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-"), env });
  const { page, context } = await openWorkbench(browser, program.bridge);
  let lastFrameAt = 0;
  page.on("websocket", (ws) =>
    ws.on("framereceived", (frame) => {
      if (String(frame.payload).includes(`${SEQ_LAST}\\r\\n`)) lastFrameAt = Date.now();
    }),
  );
  await page.waitForSelector("[data-shell=ready]");
  await page.keyboard.press("Control+Shift+Backquote");
  await page.locator(".zv-session-pane[data-phase=live]").waitFor({ timeout: 15_000 });
  await page.locator(".zv-terminal").click();
  await page.waitForFunction(() => document.querySelector(".xterm-rows")?.textContent?.includes("$"));

  // Key to echo: a capture listener stamps the key, a mutation observer the first drawing of it.
  await page.evaluate(() => {
    const rows = document.querySelector(".xterm-rows");
    window.__echo = { pressed: 0, drawn: 0, want: "" };
    document.addEventListener("keydown", () => (window.__echo.pressed = performance.now()), true);
    new MutationObserver(() => {
      const e = window.__echo;
      if (!e.drawn && e.want && rows.textContent.includes(e.want)) e.drawn = performance.now();
    }).observe(rows, { childList: true, subtree: true, characterData: true });
  });
  let typed = "";
  for (let i = 0; i < KEYS; i++) {
    const key = "abcdefghijklmnopqrstuvwxyz"[i % 26];
    typed += key;
    await page.evaluate((want) => Object.assign(window.__echo, { drawn: 0, want }), `$ ${typed}`);
    await page.keyboard.press(key);
    await page.waitForFunction(() => window.__echo.drawn > 0);
    echo.push(await page.evaluate(() => window.__echo.drawn - window.__echo.pressed));
  }
  // The same echo, typed by an input event dispatched in the page: what the page and the program
  // take without the browser's input path (after a real key press the page receives even a no-op
  // write's answer about a frame later; see the key-fired reference).
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press("Control+U");
    await page.waitForFunction(() => !/\$ [a-z]/.test(document.querySelector(".xterm-rows").textContent));
    const key = "abcdefghijklmnopqrstuvwxyz"[i % 26];
    await page.evaluate((want) => Object.assign(window.__echo, { drawn: 0, want }), `$ ${key}`);
    await page.evaluate((key) => {
      window.__echo.pressed = performance.now();
      document.querySelector(".xterm-helper-textarea").dispatchEvent(new InputEvent("input", { data: key, inputType: "insertText", bubbles: true }));
    }, key);
    await page.waitForFunction(() => window.__echo.drawn > 0);
    typedEcho.push(await page.evaluate(() => window.__echo.drawn - window.__echo.pressed));
  }
  await page.keyboard.press("Control+U");
  const id = await page.locator(".zv-session-pane").getAttribute("data-session-id");
  for (let i = 0; i < KEYS; i++) {
    writeRef.push(
      await page.evaluate(
        async ([key, id]) => {
          const started = performance.now();
          const r = await fetch("/ipc/terminal_write", { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: JSON.stringify({ id: Number(id), data: "" }) });
          await r.json();
          return performance.now() - started;
        },
        [program.bridge.key, id],
      ),
    );
  }

  // The same command fired from a key press: keys reach the page through the browser's input path,
  // which a round trip started from script does not take. Same fetch, nothing to draw.
  await page.evaluate(([key, id]) => {
    const input = document.createElement("input");
    Object.assign(input.style, { position: "fixed", left: "0", top: "0" });
    input.id = "bench-key-probe";
    document.body.appendChild(input);
    window.__keyWrite = [];
    input.addEventListener("keydown", (event) => {
      event.stopPropagation();
      const started = performance.now();
      fetch("/ipc/terminal_write", { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: JSON.stringify({ id: Number(id), data: "" }) })
        .then((r) => r.json())
        .then(() => window.__keyWrite.push(performance.now() - started));
    });
  }, [program.bridge.key, id]);
  await page.locator("#bench-key-probe").focus();
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press("x");
    await page.waitForFunction((n) => window.__keyWrite.length > n, i);
  }
  keyWriteRef.push(...(await page.evaluate(() => window.__keyWrite)));
  await page.evaluate(() => document.getElementById("bench-key-probe").remove());
  await page.locator(".zv-terminal").click();

  // 50 MB of output until its last line and the prompt after it are drawn.
  await page.keyboard.type(`seq 1 ${SEQ_LAST}`);
  const started = Date.now();
  await page.keyboard.press("Enter");
  await page.waitForFunction((last) => new RegExp(`\\n?${last}\\s*\\$ ?$`).test(document.querySelector(".xterm-rows").innerText.trimEnd() + " "), String(SEQ_LAST), { timeout: 600_000, polling: 50 });
  flood.push(Date.now() - started);
  arrived.push(lastFrameAt - started);

  // The same bytes written into a bare emulator of the same page, DOM renderer, same size.
  floodRef.push(
    await page.evaluate(async (last) => {
      const { Terminal } = await window.__zuvoComponents.terminal();
      const host = document.createElement("div");
      Object.assign(host.style, { position: "fixed", left: "0", top: "0", width: "900px", height: "500px" });
      document.body.appendChild(host);
      const term = new Terminal({ scrollback: 10000 });
      term.open(host);
      const chunk = 64 * 1024;
      let text = "";
      const started = performance.now();
      for (let n = 1; n <= last; n++) {
        text += `${n}\r\n`;
        if (text.length >= chunk) {
          // The emulator drops input beyond 50 MB waiting; wait for each chunk as a stream would.
          const batch = text;
          text = "";
          await new Promise((resolve) => term.write(batch, resolve));
        }
      }
      await new Promise((resolve) => term.write(text, resolve));
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const ms = performance.now() - started;
      term.dispose();
      host.remove();
      return ms;
    }, SEQ_LAST),
  );
  await context.close();
  await program.stop();
}
await browser.close();

const f = (n) => n.toFixed(1);
console.log(`key to drawn echo (median of ${echo.length}): ${f(median(echo))} ms   references: terminal_write round trip from script ${f(median(writeRef))} ms, the same fired from a key press ${f(median(keyWriteRef))} ms`);
console.log(`the same echo typed by an input event dispatched in the page (median of ${typedEcho.length}): ${f(median(typedEcho))} ms`);
console.log(`seq 1 ${SEQ_LAST} (50 MB) drawn (median of ${flood.length}): ${median(flood)} ms   references: last byte arrived at the page ${median(arrived)} ms, same bytes into a bare emulator ${f(median(floodRef))} ms`);
