// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { RestingTypeScriptWorker, wantsInlayHints } from "../../src/editor/language/restingTsWorker";

const FILE = "file:///work/app.ts";

function workerFor(text: string, inlayHintsOptions?: Record<string, unknown>) {
  const model = { uri: { path: "/work/app.ts", toString: () => FILE }, version: 1, getValue: () => text };
  const worker = new RestingTypeScriptWorker({ getMirrorModels: () => [model] }, { compilerOptions: { target: 99, module: 99, allowJs: true }, extraLibs: {}, inlayHintsOptions });
  const read = vi.spyOn(worker, "getScriptSnapshot");
  const libsRead = () => read.mock.calls.map(([name]) => name).filter((name) => name !== FILE);
  return { worker, libsRead };
}

describe("resting TypeScript worker", () => {
  it("reports syntax errors and outlines without reading the type libraries", async () => {
    const { worker, libsRead } = workerFor("const xs = [1, 2].map((n) => n * 2;\nfunction outer() {}\n");
    const syntax = await worker.getSyntacticDiagnostics(FILE);
    expect(syntax.map((d) => d.code)).toEqual([1005]);
    expect(await worker.getSuggestionDiagnostics(FILE)).toEqual([]);
    const tree = await worker.getNavigationTree(FILE);
    expect(tree?.childItems?.map((i) => i.text)).toEqual(expect.arrayContaining(["outer", "xs"]));
    expect(libsRead()).toEqual([]);
    expect(worker.isResting()).toBe(true);
  });

  it("wakes the full service on a hover and answers with library types from then on", async () => {
    const text = "const xs = [1, 2].map((n) => n * 2);\nfunction f() {\n  let unused = 1;\n}\n";
    const { worker, libsRead } = workerFor(text);
    expect(await worker.getSyntacticDiagnostics(FILE)).toEqual([]);
    const hover = await worker.getQuickInfoAtPosition(FILE, text.indexOf("map"));
    expect(hover?.displayParts?.map((p) => p.text).join("")).toContain("Array<number>.map");
    expect(worker.isResting()).toBe(false);
    expect(libsRead().length).toBeGreaterThan(0);
    // Awake, checker-based suggestions come back and syntax goes through the full service.
    const suggestions = await worker.getSuggestionDiagnostics(FILE);
    expect(suggestions.length).toBeGreaterThan(0);
    expect(await worker.getSyntacticDiagnostics(FILE)).toEqual([]);
  });

  it("wakes on a completion request and completes library members", async () => {
    const text = "const xs = [1, 2];\nxs.";
    const { worker } = workerFor(text);
    const completions = await worker.getCompletionsAtPosition(FILE, text.length);
    expect(completions?.entries.map((e) => e.name)).toEqual(expect.arrayContaining(["filter", "map"]));
    expect(worker.isResting()).toBe(false);
  });

  it("answers inlay hints at rest only when none are wanted", async () => {
    const text = "const total = [1, 2].reduce((a, b) => a + b, 0);\n";
    const quiet = workerFor(text, {});
    expect(await quiet.worker.provideInlayHints(FILE, 0, text.length)).toEqual([]);
    expect(quiet.worker.isResting()).toBe(true);
    expect(quiet.libsRead()).toEqual([]);

    const typed = workerFor(text, { includeInlayVariableTypeHints: true });
    const hints = (await typed.worker.provideInlayHints(FILE, 0, text.length)) as { text: string }[];
    expect(hints.map((h) => h.text)).toEqual([": number"]);
    expect(typed.worker.isResting()).toBe(false);
  });

  it("offers no fixes at rest where nothing is diagnosed, and real fixes once asked about a diagnostic", async () => {
    const text = "function f() {\n  let unused = 1;\n}\n";
    const { worker, libsRead } = workerFor(text);
    const at = text.indexOf("unused");
    expect(await worker.getCodeFixesAtPosition(FILE, at, at + 6, [], {})).toEqual([]);
    expect(worker.isResting()).toBe(true);
    expect(libsRead()).toEqual([]);
    const fixes = await worker.getCodeFixesAtPosition(FILE, at, at + 6, [6133], {});
    expect(fixes.map((f) => f.description).join("\n")).toMatch(/unused/);
    expect(worker.isResting()).toBe(false);
  });

  it.each([
    [undefined, false],
    [{}, false],
    [{ includeInlayParameterNameHints: "none", includeInlayParameterNameHintsWhenArgumentMatchesName: true }, false],
    [{ includeInlayParameterNameHints: "literals" }, true],
    [{ includeInlayFunctionLikeReturnTypeHints: true }, true],
    [{ includeInlayEnumMemberValueHints: false }, false],
  ])("inlay hint options %j want hints: %s", (options, wanted) => {
    expect(wantsInlayHints(options)).toBe(wanted);
  });
});
