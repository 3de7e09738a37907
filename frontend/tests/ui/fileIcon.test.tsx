import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { editorTab } from "../../src/documents/editorTab";
import { FileIcon } from "../../src/ui/FileIcon";
import { setThemedFileIcon } from "../../src/ui/fileIcon";

// Every list of names draws its icons through FileIcon, which follows the icon theme as it changes.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  setThemedFileIcon(null);
});

describe("FileIcon", () => {
  it("draws the theme's icon of a name and kind, and the built-in one again without a theme", () => {
    const Tab = editorTab.Icon!;
    act(() => root.render(<>
      <FileIcon name="main.ts" />
      <FileIcon name="src" folder expanded />
      <Tab params={{ path: "/w/src/app.test.ts" }} />
    </>));
    expect(host.querySelectorAll("svg.lucide")).toHaveLength(3);
    expect(host.querySelector("img")).toBeNull();

    act(() => setThemedFileIcon((name, kind, expanded, size) => createElement("img", { alt: `${name} ${kind} ${expanded} ${size}` })));
    expect([...host.querySelectorAll("img")].map((i) => i.alt)).toEqual(["main.ts file false 14", "src folder true 14", "app.test.ts file false 14"]);

    act(() => setThemedFileIcon((name) => (name === "main.ts" ? createElement("img", { alt: "only" }) : null)));
    expect([...host.querySelectorAll("img")].map((i) => i.alt)).toEqual(["only"]);
    expect(host.querySelectorAll("svg.lucide")).toHaveLength(2);

    act(() => setThemedFileIcon(null));
    expect(host.querySelector("img")).toBeNull();
  });
});
