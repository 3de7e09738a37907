import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { contributionCount, featureRows, supportOf } from "../../src/extensions/features";
import { sanitizeReadme } from "../../src/extensions/readme";
import { ReadmeView } from "../../src/extensions/ReadmeView";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("README sanitising", () => {
  it.each([
    ["comments go", "a<!-- hidden -->b", "ab"],
    ["an unterminated comment goes to the end", "a<!-- rest", "a"],
    ["linked badges go", "Hi [![build](https://x/b.svg)](https://x) there", "Hi  there"],
    ["images go", "see ![shot](s.png) here", "see  here"],
    ["img tags go", 'x<img src="a.png" onerror="alert(1)">y', "xy"],
    ["kept tags lose their markup, not their text", '<p align="center"><b>Bold</b> and <a href="x">link</a></p>', "Bold and link"],
    ["br becomes a line break", "one<br>two<br/>three", "one\ntwo\nthree"],
    ["three or more line breaks become two", "a\n\n\n\nb", "a\n\nb"],
    ["a script tag stays as text", "<script>alert(1)</script>", "<script>alert(1)</script>"],
  ])("%s", (_, input, output) => {
    expect(sanitizeReadme(input)).toBe(output);
  });

  it("shows script and handler markup as text and creates no element from it", () => {
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<ReadmeView text={'# Title\n\n<script>window.ran = 1</script>\n\n<img src=x onerror="window.ran = 2">\n\n<svg onload="window.ran=3"></svg>'} />));
    expect(host.querySelector("script, img, svg")).toBeNull();
    expect(host.textContent).toContain("<script>window.ran = 1</script>");
    expect(host.textContent).toContain('<svg onload="window.ran=3"></svg>');
    expect(host.querySelector("h2")?.textContent).toBe("Title");
    act(() => root.unmount());
  });
});

describe("features of a manifest", () => {
  it("counts arrays, property objects, other objects and the configuration list", () => {
    expect(contributionCount("themes", [1, 2])).toBe(2);
    expect(contributionCount("configuration", { properties: { a: 1, b: 2, c: 3 } })).toBe(3);
    expect(contributionCount("configuration", [{ properties: { a: 1 } }, { properties: { b: 1, c: 1 } }])).toBe(3);
    expect(contributionCount("menus", { "editor/title": [1, 2], "view/item": [3], other: "x" })).toBe(4);
    expect(contributionCount("x", true)).toBe(1);
    expect(contributionCount("x", false)).toBe(0);
  });

  it("lists works before missing, then by label, with code and unknown keys", () => {
    const rows = featureRows({ main: "./out/ext.js", contributes: { notebooks: [{}], themes: [{}, {}], snippets: [{}], fooBarBaz: [1], commands: [] } });
    expect(rows.map((r) => [r.label, r.count, r.status])).toEqual([
      ["Color themes", 2, "works"],
      ["Extension code", 1, "works"],
      ["Snippets", 1, "works"],
      ["Foo bar baz", 1, "missing"],
      ["Notebooks", 1, "missing"],
    ]);
    expect(featureRows({ browser: "./web.js" }).map((r) => r.label)).toEqual(["Extension code (web only)"]);
  });

  it.each([
    [{ contributes: { themes: [{}] } }, "full"],
    [{ contributes: { themes: [{}], notebooks: [{}] } }, "partial"],
    [{ contributes: { notebooks: [{}] } }, "none"],
    [{ extensionPack: ["a.b"] }, "pack"],
    [{}, "none"],
    [null, "none"],
  ])("support of %j is %s", (manifest, support) => {
    expect(supportOf(manifest)).toBe(support);
  });
});
