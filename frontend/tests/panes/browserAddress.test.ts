// @vitest-environment node
import { describe, expect, it } from "vitest";
import { browserPaneTitle, parseBrowserAddress } from "../../src/panes/browser/address";
import { decodeFrame, modifierBits } from "../../src/panes/browser/frames";

describe("parseBrowserAddress", () => {
  it.each([
    ["", null],
    ["   ", null],
    ["5173", "http://localhost:5173/"],
    ["localhost:3000/app", "http://localhost:3000/app"],
    ["localhost", "http://localhost/"],
    ["127.0.0.1:8080", "http://127.0.0.1:8080/"],
    ["[::1]:5000/x", "http://[::1]:5000/x"],
    ["myhost:8000", "http://myhost:8000/"],
    ["example.com", "https://example.com/"],
    ["example.com/a?b#c", "https://example.com/a?b#c"],
    ["HTTP://Example.com", "http://example.com/"],
    ["https://a.b/x y", "https://a.b/x%20y"],
    ["mailto:someone", null],
    ["javascript:alert(1)", null],
    ["file:///c:/x", null],
    ["ftp://x.y/", null],
    ["two words", "https://duckduckgo.com/?q=two%20words"],
    ["word", "https://duckduckgo.com/?q=word"],
    ["trailing.", "https://duckduckgo.com/?q=trailing."],
  ])("%j opens %j", (typed, expected) => {
    expect(parseBrowserAddress(typed)).toBe(expected);
  });
});

describe("browserPaneTitle", () => {
  it.each([
    ["Docs", "https://a.b/", "Docs"],
    ["  ", "https://a.b:8080/x", "a.b:8080"],
    ["https://a.b/", "https://a.b/", "a.b"],
    ["about:blank", "", "Browser"],
    ["x".repeat(40), "", "x".repeat(40)],
    ["x".repeat(41), "", `${"x".repeat(39)}…`],
  ])("%j at %j is %j", (title, address, expected) => {
    expect(browserPaneTitle(title, address)).toBe(expected);
  });
});

describe("frames", () => {
  it("reads the header and the picture and refuses short or broken frames", () => {
    const head = new TextEncoder().encode(JSON.stringify({ frame: 3, width: 10, height: 5, scale: 2 }));
    const bytes = new Uint8Array(4 + head.length + 2);
    new DataView(bytes.buffer).setUint32(0, head.length);
    bytes.set(head, 4);
    bytes.set([0xff, 0xd8], 4 + head.length);
    const frame = decodeFrame(bytes);
    expect(frame?.header).toEqual({ frame: 3, width: 10, height: 5, scale: 2 });
    expect([...frame!.jpeg]).toEqual([0xff, 0xd8]);
    expect(decodeFrame(bytes.subarray(0, 3))).toBeNull();
    expect(decodeFrame(bytes.subarray(0, 4 + head.length - 1))).toBeNull();
    const garbled = bytes.slice();
    garbled[4] = 0x7b + 1;
    expect(decodeFrame(garbled)).toBeNull();
  });

  it("numbers modifiers as DevTools does", () => {
    expect(modifierBits({ altKey: true, ctrlKey: false, metaKey: false, shiftKey: false })).toBe(1);
    expect(modifierBits({ altKey: false, ctrlKey: true, metaKey: true, shiftKey: true })).toBe(14);
  });
});
