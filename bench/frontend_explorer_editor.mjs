// Explorer and editor: opening a 10 MB text file until the editor draws it, and expanding a folder
// of 10,000 entries until its rows are drawn. Each is shown beside its reference in the same run:
// the bare command round trip (fs_read_text, fs_list_dir) from the same page. Both are timed by the
// page's clock, the figure from the row's mouse events dispatched in the page to the end of the
// frame that shows the result, so neither holds the driver's actionability checks, its polling
// back-off or the browser's input path.
// Run: ZUVO_BINARY=build/release/zuvoforge node bench/frontend_explorer_editor.mjs [runs]
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const here = import.meta.dirname;
const { launchBrowser, openWorkbench, servesWorkbench, startProgram, tempDir } = await import(join(here, "..", "frontend", "e2e", "harness.mjs"));
const runs = Number(process.argv[2] ?? 5);

const folder = tempDir("zuvo-bench-explorer-");
const line = "const value = 'a line of some forty bytes'; // text\n";
const big = join(folder, "big.ts");
writeFileSync(big, line.repeat(Math.ceil((10 * 1024 * 1024) / line.length)));
mkdirSync(join(folder, "many"));
for (let i = 0; i < 10000; i++) writeFileSync(join(folder, "many", `file-${String(i).padStart(5, "0")}.txt`), "");

const probe = await startProgram({ dataDir: tempDir("zuvo-bench-") });
if (probe.skip || !(await servesWorkbench(probe.bridge))) {
  console.log(`explorer and editor timing skipped: ${probe.skip ?? "the program does not serve the workbench page"}`);
  await probe.stop?.();
  process.exit(0);
}
await probe.stop();

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const browser = await launchBrowser();
const open = [];
const openRef = [];
const expand = [];
const expandRef = [];
for (let i = 0; i < runs; i++) {
  const program = await startProgram({ dataDir: tempDir("zuvo-bench-"), env: { ZUVO_OPEN_PATH: folder } });
  const { page, context } = await openWorkbench(browser, program.bridge);
  await page.waitForSelector("[data-shell=ready]");
  const banner = page.locator(".zv-trust-banner");
  await banner.waitFor();
  await banner.getByRole("button", { name: "Trust this folder" }).click();
  await page.locator(`.zv-tree-entry[data-path="${big}"]`).waitFor();
  const roundTrip = (command, path) =>
    page.evaluate(
      async ([c, p, key]) => {
        const started = performance.now();
        const r = await fetch(`/ipc/${c}`, { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: JSON.stringify({ path: p }) });
        await r.json();
        return performance.now() - started;
      },
      [command, path, program.bridge.key],
    );
  // The mouse events of a click (or a double click) on a tree row, then the time until an element
  // matching `selector` (holding `text`) is in the page and the frame that shows it is produced.
  const rowUntilDrawn = (path, double, selector, text) =>
    page.evaluate(
      ([path, double, selector, text]) =>
        new Promise((resolve, reject) => {
          const row = document.querySelector(`.zv-tree-entry[data-path="${path}"]`);
          if (!row) return reject(new Error(`no tree row for ${path}`));
          const started = performance.now();
          const fire = (type, detail) => row.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window, detail }));
          for (const [type, detail] of double ? [["mousedown", 1], ["mouseup", 1], ["click", 1], ["mousedown", 2], ["mouseup", 2], ["click", 2], ["dblclick", 2]] : [["mousedown", 1], ["mouseup", 1], ["click", 1]]) fire(type, detail);
          const check = () => {
            if (performance.now() - started > 60_000) return reject(new Error(`${selector} did not show within 60 s`));
            // The editor draws spaces as no-break spaces.
            const shown = [...document.querySelectorAll(selector)].some((e) => text === null || e.textContent.replace(/\u00a0/g, " ").includes(text));
            if (shown) setTimeout(() => resolve(performance.now() - started), 0);
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      [path, double, selector, text],
    );
  // The editor's code loads once per page; warm it so the figure is the file, not the chunk.
  await page.evaluate(() => window.__zuvoComponents.editor());

  openRef.push(await roundTrip("fs_read_text", big));
  open.push(await rowUntilDrawn(big, true, `.zv-editor-pane[data-path="${big}"] .view-lines`, "a line of some forty bytes"));
  expandRef.push(await roundTrip("fs_list_dir", join(folder, "many")));
  expand.push(await rowUntilDrawn(join(folder, "many"), false, `.zv-tree-entry[data-path="${join(folder, "many", "file-00010.txt")}"]`, null));
  await context.close();
  await program.stop();
}
await browser.close();
const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
console.log(`open a 10 MB file until the editor draws it: median ${median(open).toFixed(0)} ms over ${runs} runs (reference: fs_read_text round trip ${median(openRef).toFixed(0)} ms; ${ratio(open, openRef)}x)`);
console.log(`expand a folder of 10,000 entries until its rows draw: median ${median(expand).toFixed(0)} ms (reference: fs_list_dir round trip ${median(expandRef).toFixed(0)} ms; ${ratio(expand, expandRef)}x)`);
