// End-to-end: the Extensions view against the real program and the fixture registry: search and
// pages, details with a hostile README, install, the Installed section, uninstall.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { programSuite, screenshotPath, startScriptedFake, tempDir, until } from "./harness.mjs";

const suite = programSuite("extensions market");

const NS = "zuvo-fixtures";
const NAME = "night-owl";
const README = [
  "# Night Owl",
  "",
  "A dark theme for late work.",
  "",
  "<script>window.__readmeRan = 1</script>",
  "",
  '<img src="x" onerror="window.__readmeRan = 2">',
  "",
  "[![build](https://example.invalid/badge.svg)](https://example.invalid)",
  "",
  "- calm colours",
  "- <b>bold</b> contrast",
].join("\n");

/** Writes the fixture extension's package with Python's zipfile. */
function buildVsix(dir) {
  const file = join(dir, `${NS}.${NAME}-1.0.0.vsix`);
  const manifest = {
    name: NAME, publisher: NS, version: "1.0.0", displayName: "Night Owl Fixture", description: "A colour theme of the test fixtures",
    categories: ["Themes"], contributes: { themes: [{ id: "night-owl", label: "Night Owl Fixture", uiTheme: "vs-dark", path: "./themes/night.json" }] },
  };
  const theme = {
    name: "Night Owl Fixture", type: "dark", tokenColors: [],
    colors: { "editor.background": "#011627", "sideBar.background": "#01111d", "activityBar.background": "#5f1e7a", "titleBar.activeBackground": "#5f1e7a", "statusBar.background": "#b8336a", "button.background": "#b8336a" },
  };
  const script = [
    "import json, sys, zipfile",
    "out, manifest, theme, readme = sys.argv[1:5]",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:",
    "    z.writestr('extension.vsixmanifest', '<PackageManifest/>')",
    "    z.writestr('extension/package.json', manifest)",
    "    z.writestr('extension/themes/night.json', theme)",
    "    z.writestr('extension/README.md', readme)",
  ].join("\n");
  execFileSync("/usr/bin/python3", ["-c", script, file, JSON.stringify(manifest), JSON.stringify(theme), README]);
  return file;
}

function searchItem(n) {
  return { namespace: "filler", name: `ext${n}`, version: "0.1.0", displayName: `Night filler ${n}`, description: "A filler result", downloadCount: 10 * n, averageRating: 3 };
}

function routes(api, vsix) {
  const files = `${api}/${NS}/${NAME}/1.0.0/file/`;
  const record = {
    namespace: NS, name: NAME, version: "1.0.0", displayName: "Night Owl Fixture", description: "A colour theme of the test fixtures",
    verified: true, downloadCount: 1_234_567, averageRating: 4.5, reviewCount: 12, targetPlatform: "universal", categories: ["Themes"], license: "MIT",
    files: { download: `${files}package.vsix`, readme: `${files}README.md` },
  };
  const page = (offset) => `/api/-/search?size=50&offset=${offset}&sortBy=relevance&sortOrder=desc&includeAllVersions=false&query=night`;
  return {
    [page(0)]: [{ json: { totalSize: 52, offset: 0, extensions: [record, ...Array.from({ length: 49 }, (_, i) => searchItem(i + 1))] } }],
    [page(50)]: [{ json: { totalSize: 52, offset: 50, extensions: [searchItem(50), searchItem(51)] } }],
    [`/api/${NS}/${NAME}/linux-x64`]: [{ json: record }],
    [`/api/${NS}/${NAME}/1.0.0/file/package.vsix`]: [{ file: vsix }],
    [`/api/${NS}/${NAME}/1.0.0/file/README.md`]: [{ body: README, type: "text/markdown" }],
  };
}

describe("the extensions marketplace", () => {
  it("searches and pages, shows details without running the README, installs and uninstalls", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const work = tempDir("zuvo-ext-e2e-");
    const vsix = buildVsix(work);
    const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
    const api = `${fake.url}/api`;
    fake.script(routes(api, vsix));
    const dataDir = tempDir("zuvo-e2e-");
    const vscodeHome = join(work, "vscode-home");
    mkdirSync(vscodeHome);
    try {
      await suite.withProgram({ dataDir, env: { ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: vscodeHome } }, async ({ page }) => {
        await page.keyboard.press("Control+Shift+X");
        const search = page.getByRole("searchbox", { name: "Search Extensions in Open VSX" });
        await search.waitFor();
        await search.fill("night");
        const openVsx = page.locator('[data-section="Open VSX"]');
        const row = openVsx.locator(`[data-addon="ext:${NS}.${NAME}"]`);
        await row.waitFor({ timeout: 10_000 });
        assert.equal(await openVsx.locator("[data-addon]").count(), 50);
        assert.equal(await row.locator(".zv-ext-figure").first().textContent(), "1.2M");

        const more = openVsx.getByRole("button", { name: "Show more (2 more)" });
        await more.click();
        await until(async () => (await openVsx.locator("[data-addon]").count()) === 52, "the second page");
        assert.equal(await openVsx.getByRole("button", { name: /Show more/ }).count(), 0);
        const searches = fake.requests().filter((r) => r.path.startsWith("/api/-/search"));
        assert.deepEqual(searches.map((r) => new URL(r.path, api).searchParams.get("offset")), ["0", "50"], "one search per page");

        await row.click();
        const details = page.locator(".zv-ext-details");
        await details.locator("h1", { hasText: "Night Owl Fixture" }).waitFor();
        const readme = details.locator(".zv-ext-readme");
        await readme.waitFor();
        assert.match(await readme.textContent(), /<script>window.__readmeRan = 1<\/script>/);
        assert.equal(await readme.locator("script, img").count(), 0);
        assert.equal(await page.evaluate(() => window.__readmeRan ?? null), null, "nothing of the README ran");
        await page.setViewportSize({ width: 1400, height: 860 });
        await page.screenshot({ path: screenshotPath("extensions-details-wide.png") });

        await details.getByRole("button", { name: "Install" }).click();
        await page.locator(".zv-toast", { hasText: `Installed ${NS}.${NAME}.` }).first().waitFor({ timeout: 20_000 });
        // A first install offers the extension's colour themes; taking one recolours the workbench.
        await page.locator(".zv-palette-list").getByRole("option", { name: /Night Owl Fixture/ }).first().waitFor();
        await page.keyboard.press("Enter");
        await until(
          async () => (await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--zv-bg").trim())) === "#011627",
          "the theme's editor background as the workbench's",
        );
        assert.equal(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "zuvo-dark");
        const extDir = join(dataDir, "extensions");
        assert.ok(existsSync(extDir), "the extensions folder exists");
        assert.ok(readdirSync(extDir).some((name) => name.toLowerCase().startsWith(`${NS}.${NAME}`)), "the extension's folder is there");

        await search.fill("");
        const installed = page.locator('[data-section="Installed"]');
        const installedRow = installed.locator(`[data-addon="ext:${NS}.${NAME}"]`);
        await installedRow.waitFor();
        assert.match(await installedRow.textContent(), /1\.0\.0/);
        await page.setViewportSize({ width: 900, height: 640 });
        await page.screenshot({ path: screenshotPath("extensions-installed-narrow.png") });

        await installedRow.getByRole("button", { name: "Manage" }).click();
        await page.getByRole("menuitem", { name: "Uninstall" }).click();
        await installedRow.waitFor({ state: "detached", timeout: 20_000 });
        assert.ok(!readdirSync(extDir).some((name) => name.toLowerCase().startsWith(`${NS}.${NAME}`)), "the folder is gone");
      });
    } finally {
      fake.stop();
    }
  });
});
