// End-to-end: the session list follows the back end's events. A session started by another caller
// shows up in the page, and a quiet page never asks for the list.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, tempDir, until } from "./harness.mjs";

const suite = programSuite("sessions");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

describe("sessions", () => {
  it("lists a session started outside the page, and asks for nothing while nothing changes", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const folder = tempDir("zuvo-e2e-sessions-");
    writeFileSync(join(folder, "notes.txt"), "quiet\n");
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPEN_PATH: folder } }, async ({ page }, program) => {
      const asked = [];
      page.on("request", (request) => {
        if (/\/ipc\/(terminal_list|agent_chat_list|pane_states)$/.test(new URL(request.url()).pathname)) asked.push(request.url());
      });
      await page.locator(".zv-trust-banner").getByRole("button", { name: "Trust this folder" }).click();
      const count = page.locator("section[aria-label=Sessions] .zv-count");
      await until(async () => (await count.innerText()) === "0", "the empty session list");
      await sleep(1000);
      const atRest = asked.length;
      await sleep(5000);
      assert.deepEqual(asked.slice(atRest), [], "a quiet page asked for the session list");

      const spawned = await callCommand(program.bridge, "terminal_spawn", { shell: "sh", cols: 80, rows: 24, title: "started outside", onEvent: "__CHANNEL__:900001" });
      assert.equal(spawned.status, 200, JSON.stringify(spawned.body));
      await until(async () => (await count.innerText()) === "1", "the outside session in the page's list", 5000);
      const fold = page.locator("section[aria-label=Sessions] .zv-fold-head");
      if ((await fold.getAttribute("aria-expanded")) !== "true") await fold.click();
      await until(async () => (await page.locator(".zv-session-row .zv-session-title").allInnerTexts()).includes("started outside"), "its row", 5000);

      const removed = await callCommand(program.bridge, "terminal_remove", { id: spawned.body.id });
      assert.equal(removed.status, 200, JSON.stringify(removed.body));
      await until(async () => (await count.innerText()) === "0", "the removed session gone from the list", 5000);
    });
  });
});
