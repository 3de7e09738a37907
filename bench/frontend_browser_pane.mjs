// A Browser pane as the workbench draws it, for an animating page at 1280x800:
//   frame rate drawn in the pane's canvas, beside the frames Chromium's own screencast gives a
//   direct DevTools client that acknowledges each at once (same Chromium, page, size and quality,
//   in the same run);
//   a click on the canvas to the page's mousedown handler, and to the first changed frame drawn;
//   Enter in the address bar to the first frame drawn.
// Clicks are timed on the wall clock, the one clock the workbench page, the browsed page and this
// script share (millisecond steps).
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/frontend_browser_pane.mjs [seconds]
import { createServer } from "node:http";
import { join } from "node:path";

const here = import.meta.dirname;
const { launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const seconds = Number(process.argv[2] ?? 5);
const WIDTH = 1280;
const HEIGHT = 800;
const CLICKS = 15;

// Every animation frame a new colour (never dark); each mousedown turns near-black on or off and
// reports its wall-clock time to the server. The dark colours keep changing too: a page that stops
// changing gets no further screencast frame, so the one that shows the change could be the last.
const PAGE = `<!doctype html><title>animating</title><style>html,body{margin:0;height:100%}</style><body><script>
let n = 0, dark = false;
(function draw() { n++; document.body.style.background = dark ? 'rgb(0,0,' + (n % 8) + ')' : 'hsl(' + (n % 360) + ',80%,50%)'; requestAnimationFrame(draw); })();
addEventListener('mousedown', () => { const t = Date.now(); dark = !dark; fetch('/clicked?t=' + t); });
</script>`;

const clicked = [];
const site = createServer((req, res) => {
  if (req.url.startsWith("/clicked")) clicked.push(Number(new URL(req.url, "http://x").searchParams.get("t")));
  res.writeHead(200, { "Content-Type": "text/html" });
  res.end(req.url.startsWith("/clicked") ? "" : PAGE);
});
await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${site.address().port}/`;

const program = await startProgram({ dataDir: tempDir("zuvo-bench-browser-") });
if (program.skip || !(await servesWorkbench(program.bridge))) {
  console.log(`browser pane timing skipped: ${program.skip ?? "the program does not serve the workbench page"}`);
  await program.stop?.();
  site.close();
  process.exit(0);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const browser = await launchBrowser();
try {
  const { page } = await openWorkbench(browser, program.bridge, { width: WIDTH + 400, height: HEIGHT + 200 });
  await page.waitForSelector("[data-shell=ready]", { timeout: 20_000 });
  // Every draw into the pane's canvas is counted; when armed, the first draw that shows the page
  // turned black (or back) is stamped.
  await page.evaluate(() => {
    const state = (window.__pane = { draws: 0, first: 0, armed: false, dark: false, changed: 0 });
    const draw = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
      const result = draw.apply(this, args);
      if (this.canvas.hasAttribute("data-browser-page")) {
        state.draws += 1;
        if (!state.first) state.first = Date.now();
        if (state.armed) {
          const [r, g, b] = this.getImageData(this.canvas.width >> 1, this.canvas.height >> 1, 1, 1).data;
          if (r + g + b < 60 === state.dark) Object.assign(state, { armed: false, changed: Date.now() });
        }
      }
      return result;
    };
    document.addEventListener("mousedown", () => (state.pressed = Date.now()), true);
  });

  await page.keyboard.press("Control+Shift+P");
  await page.getByRole("textbox", { name: "Palette input" }).type("Open Browser Pane");
  await page.keyboard.press("Enter");
  const field = page.getByRole("textbox", { name: "Address" });
  await field.fill(address);
  const entered = Date.now();
  await field.press("Enter");
  await page.waitForFunction(() => window.__pane.first > 0, null, { timeout: 30_000 });
  const firstFrame = (await page.evaluate(() => window.__pane.first)) - entered;

  // The window grows or shrinks until the canvas is 1280x800 device pixels.
  const canvas = page.locator("canvas[data-browser-page]");
  for (let i = 0; i < 4; i++) {
    const size = await canvas.evaluate((el) => ({ w: el.width, h: el.height }));
    if (size.w === WIDTH && size.h === HEIGHT) break;
    const viewport = page.viewportSize();
    await page.setViewportSize({ width: viewport.width + WIDTH - size.w, height: viewport.height + HEIGHT - size.h });
    await sleep(500);
  }
  const size = await canvas.evaluate((el) => `${el.width}x${el.height}`);
  await sleep(1000);

  const before = await page.evaluate(() => window.__pane.draws);
  await sleep(seconds * 1000);
  const paneFps = ((await page.evaluate(() => window.__pane.draws)) - before) / seconds;

  const box = await canvas.boundingBox();
  const centre = [box.x + box.width / 2, box.y + box.height / 2];
  // The page may not take input at once: a first click is repeated until one lands, untimed.
  for (let tries = 0; clicked.length === 0 && tries < 20; tries++) {
    await page.mouse.click(...centre);
    await sleep(500);
  }
  if (clicked.length === 0) throw new Error("no click reached the page");
  await sleep(600);
  const toEvent = [];
  const toFrame = [];
  for (let i = 0; i < CLICKS; i++) {
    const seen = clicked.length;
    await page.evaluate((dark) => Object.assign(window.__pane, { armed: true, dark, changed: 0, pressed: 0 }), clicked.length % 2 === 0);
    await page.mouse.click(...centre);
    await page.waitForFunction(() => window.__pane.changed > 0, null, { timeout: 30_000 });
    while (clicked.length === seen) await sleep(5);
    const { pressed, changed } = await page.evaluate(() => window.__pane);
    toEvent.push(clicked[seen] - pressed);
    toFrame.push(changed - pressed);
    await sleep(300);
  }

  // The reference: the same page and size in a tab of the same Chromium, its screencast read by a
  // plain DevTools session that acknowledges every frame the moment it comes.
  const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT } });
  const direct = await context.newPage();
  await direct.goto(address);
  const cdp = await context.newCDPSession(direct);
  let frames = 0;
  cdp.on("Page.screencastFrame", ({ sessionId }) => {
    frames += 1;
    void cdp.send("Page.screencastFrameAck", { sessionId }).catch(() => undefined);
  });
  await cdp.send("Page.startScreencast", { format: "jpeg", quality: 85, maxWidth: WIDTH, maxHeight: HEIGHT, everyNthFrame: 1 });
  await sleep(1000);
  const directBefore = frames;
  await sleep(seconds * 1000);
  const directFps = (frames - directBefore) / seconds;
  await cdp.send("Page.stopScreencast");
  await context.close();

  console.log(`canvas ${size}, ${seconds} s each`);
  console.log(`frames drawn in the pane's canvas     ${paneFps.toFixed(1)} fps`);
  console.log(`direct DevTools screencast (reference) ${directFps.toFixed(1)} fps`);
  console.log(`ratio                                  ${(paneFps / directFps).toFixed(2)} (goal at least 0.80)`);
  console.log(`click to the page's event, median     ${median(toEvent)} ms (of ${CLICKS}; max ${Math.max(...toEvent)})`);
  console.log(`click to the changed frame drawn      ${median(toFrame)} ms (of ${CLICKS}; max ${Math.max(...toFrame)})`);
  console.log(`Enter in the address bar to first frame ${firstFrame} ms`);
} finally {
  await browser.close();
  await program.stop();
  site.close();
}
