// Explorer and editor: opening a 10 MB text file until the editor draws it, and expanding a folder
// of 10,000 entries until its rows are drawn. Each is shown beside its reference in the same run:
// the bare command round trip (fs_read_text, fs_list_dir) from the same page, and the same command
// fired by a click and waited for as the figure is (the browser's input path and the driver's
// waits, which a round trip from script does not take).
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
const openClickRef = [];
const expandClickRef = [];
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
  // A button that runs the command and then shows a mark, clicked and waited for like the figures.
  const clickRoundTrip = async (command, path, double) => {
    await page.evaluate(
      ([c, p, key, dbl]) => {
        const button = document.createElement("button");
        button.id = "bench-click-probe";
        button.textContent = "probe";
        Object.assign(button.style, { position: "fixed", left: "0", top: "0", zIndex: "100000" });
        button.addEventListener(dbl ? "dblclick" : "click", async () => {
          const r = await fetch(`/ipc/${c}`, { method: "POST", headers: { "X-Zuvo-Key": key, "Content-Type": "application/json" }, body: JSON.stringify({ path: p }) });
          await r.json();
          const mark = document.createElement("div");
          mark.id = "bench-click-done";
          mark.textContent = "done";
          document.body.appendChild(mark);
        });
        document.body.appendChild(button);
      },
      [command, path, program.bridge.key, double],
    );
    const started = Date.now();
    if (double) await page.locator("#bench-click-probe").dblclick();
    else await page.locator("#bench-click-probe").click();
    await page.locator("#bench-click-done").waitFor({ timeout: 60_000 });
    const ms = Date.now() - started;
    await page.evaluate(() => document.querySelectorAll("#bench-click-probe, #bench-click-done").forEach((e) => e.remove()));
    return ms;
  };
  // The editor's code loads once per page; warm it so the figure is the file, not the chunk.
  await page.evaluate(() => window.__zuvoComponents.editor());

  openRef.push(await roundTrip("fs_read_text", big));
  openClickRef.push(await clickRoundTrip("fs_read_text", big, true));
  let started = Date.now();
  await page.locator(`.zv-tree-entry[data-path="${big}"]`).dblclick();
  await page.locator(`.zv-editor-pane[data-path="${big}"] .view-lines`).getByText("a line of some forty bytes").first().waitFor({ timeout: 60_000 });
  open.push(Date.now() - started);

  expandRef.push(await roundTrip("fs_list_dir", join(folder, "many")));
  expandClickRef.push(await clickRoundTrip("fs_list_dir", join(folder, "many"), false));
  started = Date.now();
  await page.locator(`.zv-tree-entry[data-path="${join(folder, "many")}"]`).click();
  await page.locator(`.zv-tree-entry[data-path="${join(folder, "many", "file-00010.txt")}"]`).waitFor({ timeout: 60_000 });
  expand.push(Date.now() - started);
  await context.close();
  await program.stop();
}
await browser.close();
console.log(`open a 10 MB file until the editor draws it: median ${median(open)} ms over ${runs} runs (references: fs_read_text round trip ${median(openRef).toFixed(0)} ms, fired by a double click ${median(openClickRef).toFixed(0)} ms)`);
console.log(`expand a folder of 10,000 entries until its rows draw: median ${median(expand)} ms (references: fs_list_dir round trip ${median(expandRef).toFixed(0)} ms, fired by a click ${median(expandClickRef).toFixed(0)} ms)`);
