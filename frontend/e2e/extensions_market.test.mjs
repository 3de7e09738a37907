// End-to-end: the Extensions view against the real program and the fixture registry: search and
// pages, details with a hostile README, install, the Installed section, uninstall.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { callCommand, programSuite, screenshotPath, startScriptedFake, tempDir, until } from "./harness.mjs";
import { FIXTURE_NAMESPACE, PEERS, publishRoutes, vscePack, writeVsix, writeVsixOfFolder } from "./registryFixture.mjs";

const suite = programSuite("extensions market");

const NS = FIXTURE_NAMESPACE;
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

function buildVsix(dir) {
  const manifest = {
    name: NAME, publisher: NS, version: "1.0.0", displayName: "Night Owl Fixture", description: "A colour theme of the test fixtures",
    categories: ["Themes"], contributes: { themes: [{ id: "night-owl", label: "Night Owl Fixture", uiTheme: "vs-dark", path: "./themes/night.json" }] },
  };
  const theme = {
    name: "Night Owl Fixture", type: "dark", tokenColors: [],
    colors: { "editor.background": "#011627", "sideBar.background": "#01111d", "activityBar.background": "#5f1e7a", "titleBar.activeBackground": "#5f1e7a", "statusBar.background": "#b8336a", "button.background": "#b8336a" },
  };
  return writeVsix(join(dir, `${NS}.${NAME}-1.0.0.vsix`), { "package.json": JSON.stringify(manifest), "themes/night.json": JSON.stringify(theme), "README.md": README });
}

const svg = (colour, text) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" rx="3" fill="${colour}"/><text x="8" y="12" font-size="9" text-anchor="middle" fill="#fff">${text}</text></svg>`;

/** An icon theme whose test files, TypeScript files and folders each get an icon of their own. */
function buildIconThemeVsix(dir) {
  const manifest = { name: "box-icons", publisher: NS, version: "1.0.0", displayName: "Box Icons", contributes: { iconThemes: [{ id: "boxes", label: "Box Icons", path: "./dist/boxes.json" }] } };
  const theme = {
    iconDefinitions: { file: { iconPath: "../icons/file.svg" }, ts: { iconPath: "../icons/ts.svg" }, testTs: { iconPath: "../icons/test.svg" }, folder: { iconPath: "../icons/folder.svg" } },
    file: "file", folder: "folder", folderExpanded: "folder", fileExtensions: { ts: "ts", "test.ts": "testTs" },
  };
  return writeVsix(join(dir, `${NS}.box-icons-1.0.0.vsix`), {
    "package.json": JSON.stringify(manifest), "dist/boxes.json": JSON.stringify(theme),
    "icons/file.svg": svg("#6e7681", "F"), "icons/ts.svg": svg("#3178c6", "TS"), "icons/test.svg": svg("#2ea043", "T"), "icons/folder.svg": svg("#d29922", "D"),
  });
}

/** A language for *.fx files with a grammar for its keywords and one snippet. */
function buildLanguageVsix(dir) {
  const manifest = {
    name: "fixlang", publisher: NS, version: "1.0.0", displayName: "%displayName%", description: "%description%",
    contributes: {
      languages: [{ id: "fixlang", extensions: [".fx"], aliases: ["Fixture Language"], configuration: "./language-configuration.json" }],
      grammars: [{ language: "fixlang", scopeName: "source.fixlang", path: "./syntaxes/fixlang.tmLanguage.json" }],
      snippets: [{ language: "fixlang", path: "./snippets/fixlang.json" }],
    },
  };
  const grammar = { scopeName: "source.fixlang", patterns: [{ match: "\\b(let|fn)\\b", name: "keyword.control.fixlang" }, { match: "\"[^\"]*\"", name: "string.quoted.double.fixlang" }] };
  const snippets = { Greeting: { prefix: "greet", body: ["greet \"${1:world}\""], description: "Greets someone" } };
  return writeVsix(join(dir, `${NS}.fixlang-1.0.0.vsix`), {
    "package.json": JSON.stringify(manifest), "syntaxes/fixlang.tmLanguage.json": JSON.stringify(grammar), "snippets/fixlang.json": JSON.stringify(snippets),
    "language-configuration.json": '// editing rules\n{ "comments": { "lineComment": "%%" }, "brackets": [["(", ")"]] }',
    "package.nls.json": JSON.stringify({ displayName: "Fixture Language", description: { message: "Words of the fixture language", comment: ["for translators"] } }),
  });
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

/**
 * Runs `body` with the program on a trusted folder of `files` (relative paths to contents; a path
 * ending in "/" is a folder) and the fixture registry serving the package of `build`. `install()`
 * installs it and waits until the Extensions view lists it, answering its row there.
 */
async function withRegistryAndFolder(name, build, files, body, ns = NS) {
  const work = tempDir("zuvo-ext-e2e-");
  const vsix = build(work);
  const folder = join(work, "project");
  mkdirSync(folder);
  for (const [path, text] of Object.entries(files)) {
    if (path.endsWith("/")) mkdirSync(join(folder, path), { recursive: true });
    else writeFileSync(join(folder, path), text);
  }
  const fake = await startScriptedFake("registry/fake_registry.py", {}, "the fake registry");
  const api = `${fake.url}/api`;
  fake.script(publishRoutes(api, name, vsix, name, { ns }));
  try {
    await suite.withProgram({ dataDir: tempDir("zuvo-e2e-"), env: { ZUVO_OPENVSX_URL: api, ZUVO_VSCODE_HOME: work, ZUVO_OPEN_PATH: folder } }, async ({ page }, program) => {
      const banner = page.locator(".zv-trust-banner");
      await banner.waitFor({ timeout: 10_000 });
      await banner.getByRole("button", { name: "Trust this folder" }).click();
      await banner.waitFor({ state: "detached" });
      const install = async () => {
        const installed = await callCommand(program.bridge, "ext_install", { id: `${ns}.${name}`, version: null });
        assert.deepEqual(installed.body, [`${ns}.${name}`]);
        await page.keyboard.press("Control+Shift+X");
        const extRow = page.locator(`[data-section="Installed"] [data-addon="ext:${`${ns}.${name}`.toLowerCase()}"]`);
        await extRow.waitFor();
        await page.keyboard.press("Control+Shift+E");
        return extRow;
      };
      await body({ page, folder, install });
    });
  } finally {
    fake.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

/** As withRegistryAndFolder, with the package installed before `body` runs. */
async function withInstalledInFolder(name, build, files, body, ns = NS) {
  await withRegistryAndFolder(name, build, files, async ({ page, folder, install }) => body({ page, folder, extRow: await install() }), ns);
}

/** Picks a file icon theme by its label from the command palette. */
async function pickIconTheme(page, label) {
  await page.keyboard.press("Control+Shift+P");
  await page.getByRole("textbox", { name: "Palette input" }).type("File Icon Theme");
  await page.locator(".zv-palette-list").getByRole("option", { name: /File Icon Theme/ }).first().waitFor();
  await page.keyboard.press("Enter");
  await page.locator(".zv-palette-list").getByRole("option", { name: label }).first().click();
}

/** The SVG text of an icon drawn as an image with a data URL. */
async function drawnSvg(img) {
  const src = (await img.getAttribute("src")) ?? "";
  return Buffer.from(src.split(",")[1] ?? "", "base64").toString();
}

/** Opens a file of the folder from the explorer and answers its editor pane once its lines show. */
async function openFromExplorer(page, file) {
  await page.locator(`.zv-tree-entry[data-path="${file}"]`).dblclick();
  const pane = page.locator(`.zv-editor-pane[data-path="${file}"]`);
  await pane.locator(".view-lines").waitFor({ timeout: 20_000 });
  return pane;
}

/** The colour of the first token span of the pane whose text holds `text`. */
const tokenColour = (pane, text) =>
  pane.locator(".view-line span span").evaluateAll((spans, wanted) => {
    const span = spans.find((s) => s.textContent.includes(wanted));
    return span ? getComputedStyle(span).color : null;
  }, text);

/** Picks `label` in the colour theme picker of the command palette. */
async function pickColorTheme(page, label) {
  await page.keyboard.press("Control+Shift+P");
  await page.getByRole("textbox", { name: "Palette input" }).type("Color Theme");
  await page.locator(".zv-palette-list").getByRole("option", { name: /^Preferences: Color Theme|Color Theme/ }).first().waitFor();
  await page.keyboard.press("Enter");
  await page.locator(".zv-palette-list").getByRole("option", { name: label }).first().click();
}

/** A colour theme whose token colours come from a file it includes. */
function buildTokenThemeVsix(dir) {
  const manifest = { name: "ink", publisher: NS, version: "1.0.0", displayName: "Ink", contributes: { themes: [{ id: "ink", label: "Ink Theme", uiTheme: "vs-dark", path: "./themes/ink.json" }] } };
  const base = { tokenColors: [{ scope: ["keyword", "storage"], settings: { foreground: "#ff00aa" } }, { scope: "string", settings: { foreground: "#00ee77" } }] };
  const theme = { include: "./base.json", colors: { "editor.background": "#10141c" } };
  return writeVsix(join(dir, `${NS}.ink-1.0.0.vsix`), { "package.json": JSON.stringify(manifest), "themes/ink.json": JSON.stringify(theme), "themes/base.json": JSON.stringify(base) });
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
      rmSync(work, { recursive: true, force: true });
    }
  });

  it("draws the explorer's icons with an installed icon theme, and the built-in ones again without it", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const files = { "src/": "", "a.test.ts": "x\n", "b.ts": "x\n", "notes.txt": "x\n" };
    await withInstalledInFolder("box-icons", buildIconThemeVsix, files, async ({ page, folder }) => {
      const row = (name) => page.locator(`.zv-tree-row[data-path="${join(folder, name)}"]`);
      await row("a.test.ts").waitFor();
      assert.equal(await row("a.test.ts").locator("img").count(), 0, "built-in icons before");

      await pickIconTheme(page, "Box Icons");

      const iconOf = async (name) => (await row(name).locator("img").getAttribute("src")) ?? "";
      const decoded = (src) => Buffer.from(src.split(",")[1] ?? "", "base64").toString();
      await until(async () => decoded(await iconOf("a.test.ts")).includes(">T<"), "the test-file icon for a.test.ts");
      assert.match(decoded(await iconOf("b.ts")), />TS</);
      assert.match(decoded(await iconOf("notes.txt")), />F</);
      assert.match(decoded(await iconOf("src")), />D</);
      await page.screenshot({ path: screenshotPath("extensions-explorer-icons.png") });

      await pickIconTheme(page, "ZUVOFORGE icons");
      await until(async () => (await row("a.test.ts").locator("img").count()) === 0, "the built-in icons again");
    });
  });

  it("draws Material Icon Theme's icons in the explorer, the editor tabs, the palette and the search results", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const material = join(PEERS, "material-icon-theme");
    const icon = (name) => readFileSync(join(material, "icons", `${name}.svg`), "utf8");
    const build = (dir) => writeVsixOfFolder(join(dir, "material-icon-theme.vsix"), material);
    const files = { "src/": "", "src/main.ts": "export const answer = 42;\n", "package.json": "{}\n", "README.md": "# answer\n" };
    await withInstalledInFolder("material-icon-theme", build, files, async ({ page, folder }) => {
      const row = (name) => page.locator(`.zv-tree-row[data-path="${join(folder, name)}"]`);
      await row("src").waitFor();
      await pickIconTheme(page, "Material Icon Theme");
      await until(async () => (await row("src").locator("img").count()) === 1 && (await drawnSvg(row("src").locator("img"))) === icon("folder-src"), "Material's src folder icon");
      assert.equal(await drawnSvg(row("package.json").locator("img")), icon("nodejs"));
      assert.equal(await drawnSvg(row("README.md").locator("img")), icon("readme"));
      await row("src").click();
      await until(async () => (await drawnSvg(row("src").locator("img"))) === icon("folder-src-open"), "the open src folder's icon");
      await row("src/main.ts").waitFor();
      assert.equal(await drawnSvg(row("src/main.ts").locator("img")), icon("typescript"));
      await page.screenshot({ path: screenshotPath("extensions-material-explorer.png") });

      await openFromExplorer(page, join(folder, "src/main.ts"));
      const tab = page.locator(".zv-tab", { hasText: "main.ts" }).locator(".zv-tab-icon img");
      await tab.waitFor();
      assert.equal(await drawnSvg(tab), icon("typescript"));

      await page.keyboard.press("Control+p");
      await page.getByRole("textbox", { name: "Palette input" }).type("READ");
      const paletteRow = page.locator(".zv-palette-list").getByRole("option", { name: /README\.md/ }).first();
      await paletteRow.locator("img").waitFor();
      assert.equal(await drawnSvg(paletteRow.locator("img")), icon("readme"));
      await page.screenshot({ path: screenshotPath("extensions-material-palette.png") });
      await page.keyboard.press("Escape");

      await page.keyboard.press("Control+Shift+F");
      await page.getByRole("textbox", { name: "Search" }).type("answer");
      const hit = page.locator(".zv-search-file", { hasText: "main.ts" }).locator("img");
      await hit.waitFor();
      assert.equal(await drawnSvg(hit), icon("typescript"));
      await page.screenshot({ path: screenshotPath("extensions-material-search.png") });
    }, "PKief");
  });

  it("installs a package packed with vsce and lists what it contributes under Features", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    const build = (dir) => {
      const source = join(dir, "packed-dusk");
      mkdirSync(join(source, "themes"), { recursive: true });
      const manifest = {
        name: "packed-dusk", publisher: NS, version: "1.0.0", displayName: "Packed Dusk", description: "A colour theme packed with vsce",
        engines: { vscode: "^1.80.0" }, categories: ["Themes"], contributes: { themes: [{ id: "packed-dusk", label: "Packed Dusk", uiTheme: "vs-dark", path: "./themes/dusk.json" }], notebooks: [{ type: "dusk", displayName: "Dusk", selector: [{ filenamePattern: "*.dusk" }] }] },
      };
      writeFileSync(join(source, "package.json"), JSON.stringify(manifest));
      writeFileSync(join(source, "themes/dusk.json"), JSON.stringify({ name: "Packed Dusk", type: "dark", colors: { "editor.background": "#201a2e", "sideBar.background": "#2a2140" } }));
      writeFileSync(join(source, "README.md"), "# Packed Dusk\n\nA dusky theme.\n");
      return vscePack(source, join(dir, "packed-dusk.vsix"));
    };
    await withInstalledInFolder("packed-dusk", build, { "a.txt": "x\n" }, async ({ page, extRow }) => {
      await page.keyboard.press("Control+Shift+X");
      await extRow.click();
      const details = page.locator(".zv-ext-details");
      await details.getByText("A dusky theme.").waitFor();
      await details.getByRole("tab", { name: "Features" }).click();
      const rows = await details.locator(".zv-ext-features tbody tr").allTextContents();
      assert.deepEqual(rows, ["Color themes1Works", "Notebooks1Not in ZUVOFORGE yet"]);
      await details.getByText("Works in ZUVOFORGE, except what Features lists as not in ZUVOFORGE yet").waitFor();
      await page.screenshot({ path: screenshotPath("extensions-vsce-features.png") });
    });
  });

  it("highlights a file of an installed language and completes its snippet until the extension is disabled", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    // Once the snippet is gone, the editor's word suggestions still answer "gre" with "greatness".
    await withInstalledInFolder("fixlang", buildLanguageVsix, { "main.fx": 'let name = "owl"\ngreatness\n' }, async ({ page, folder, extRow }) => {
      const file = join(folder, "main.fx");
      const pane = await openFromExplorer(page, file);
      const colours = () => pane.locator(".view-line span span").evaluateAll((spans) => new Set(spans.map((s) => getComputedStyle(s).color)).size);
      await until(async () => (await colours()) >= 3, "keyword, text and string in colours of their own", 20_000);
      await page.screenshot({ path: screenshotPath("extensions-language.png") });

      // Its configuration's line comment is the one Toggle Line Comment writes.
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+Home");
      await page.keyboard.press("Control+/");
      await until(async () => (await pane.locator(".view-line").first().textContent()).replace(/\u00a0/g, " ").startsWith("%% let"), "the line commented with %%");
      await page.keyboard.press("Control+z");

      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type("gre");
      await page.keyboard.press("Control+Space");
      const suggestion = page.locator(".suggest-widget .monaco-list-row", { hasText: "greet" });
      await suggestion.first().waitFor({ timeout: 10_000 });
      await page.keyboard.press("Escape");

      await page.keyboard.press("Control+Shift+X");
      await extRow.getByRole("button", { name: "Manage" }).click();
      await page.getByRole("menuitem", { name: "Disable" }).click();
      await extRow.getByText("Disabled").waitFor();
      await page.keyboard.press("Control+Shift+E");
      await pane.locator(".view-lines").click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type("\ngre");
      await page.keyboard.press("Control+Space");
      await page.locator(".suggest-widget .monaco-list-row", { hasText: "greatness" }).first().waitFor({ timeout: 10_000 });
      assert.equal(await page.locator(".suggest-widget .monaco-list-row", { hasText: "greet" }).count(), 0, "no snippet once disabled");
    });
  });

  it("recolours the code of an open file with a colour theme's included token colours, and gives the built-in colours back", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withInstalledInFolder("ink", buildTokenThemeVsix, { "main.ts": 'const greeting = "owl";\n' }, async ({ page, folder }) => {
      const pane = await openFromExplorer(page, join(folder, "main.ts"));
      // The keyword in a colour of its own, once the editor's own tokenizer has run.
      await until(async () => (await tokenColour(pane, "const")) !== (await tokenColour(pane, "greeting")), "the keyword as a token of its own", 20_000);
      const before = await tokenColour(pane, "const");
      assert.notEqual(before, "rgb(255, 0, 170)");

      await pickColorTheme(page, /Ink Theme/);
      await until(async () => (await tokenColour(pane, "const")) === "rgb(255, 0, 170)", "the theme's keyword colour in the editor", 20_000);
      assert.equal(await tokenColour(pane, "owl"), "rgb(0, 238, 119)");
      await page.screenshot({ path: screenshotPath("extensions-recoloured-editor.png") });

      await pickColorTheme(page, /ZUVO Dark/);
      await until(async () => (await tokenColour(pane, "const")) === before, "the built-in keyword colour again", 20_000);
    });
  });

  it("gives an open plain-text file the language an extension adds, and plain text again once it is disabled", async (t) => {
    if (suite.skipReason) return t.skip(suite.skipReason);
    await withRegistryAndFolder("fixlang", buildLanguageVsix, { "main.fx": 'let name = "owl"\n' }, async ({ page, folder, install }) => {
      const pane = await openFromExplorer(page, join(folder, "main.fx"));
      const colours = () => pane.locator(".view-line span span").evaluateAll((spans) => new Set(spans.map((s) => getComputedStyle(s).color)).size);
      const language = () => pane.evaluate((el) => el.querySelector("[data-mode-id]")?.getAttribute("data-mode-id"));
      await until(async () => (await language()) === "plaintext", "the file as plain text before the extension");
      assert.equal(await colours(), 1);

      const extRow = await install();
      await until(async () => (await language()) === "fixlang", "the open file in the extension's language", 20_000);
      await until(async () => (await colours()) >= 3, "keyword, text and string in colours of their own", 20_000);

      await page.keyboard.press("Control+Shift+X");
      await extRow.getByRole("button", { name: "Manage" }).click();
      await page.getByRole("menuitem", { name: "Disable" }).click();
      await extRow.getByText("Disabled").waitFor();
      await until(async () => (await language()) === "plaintext", "plain text again once disabled", 20_000);
      await until(async () => (await colours()) === 1, "one colour again", 20_000);

      // Its name and description come from its package.nls.json, in the row and the details.
      assert.match(await extRow.textContent(), /Fixture Language.*Words of the fixture language/);
      await extRow.click();
      const details = page.locator(".zv-ext-details");
      await details.locator("h1", { hasText: "Fixture Language" }).waitFor();
      await details.getByText("Words of the fixture language").first().waitFor();
      await page.screenshot({ path: screenshotPath("extensions-details-nls.png") });
    });
  });
});
