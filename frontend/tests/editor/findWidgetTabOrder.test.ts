import { describe, expect, it } from "vitest";
import { watchFindWidget } from "../../src/editor/highlight/findWidgetTabOrder";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function editorWith(html: string) {
  const root = document.createElement("div");
  root.innerHTML = html;
  document.body.appendChild(root);
  let dispose = () => {};
  watchFindWidget({ getContainerDomNode: () => root, onDidDispose: (l) => (dispose = l) });
  return { root, dispose: () => dispose() };
}

const WIDGET = '<div class="find-widget"><textarea></textarea><input><div tabindex="0" class="button"></div></div>';
const tabIndexes = (root: Element) => [...root.querySelectorAll<HTMLElement>(".find-widget textarea, .find-widget input, .find-widget [tabindex]")].map((el) => el.tabIndex);

describe("find widget tab order", () => {
  it("takes a hidden widget's inputs out at once and follows its visibility", async () => {
    const { root } = editorWith(WIDGET);
    expect(tabIndexes(root)).toEqual([-1, -1, -1]);
    root.querySelector(".find-widget")!.classList.add("visible");
    await flush();
    expect(tabIndexes(root)).toEqual([0, 0, 0]);
    root.querySelector(".find-widget")!.classList.remove("visible");
    await flush();
    expect(tabIndexes(root)).toEqual([-1, -1, -1]);
  });

  it("catches a widget the editor adds later", async () => {
    const { root } = editorWith('<div class="overlayWidgets"></div>');
    root.querySelector(".overlayWidgets")!.insertAdjacentHTML("beforeend", WIDGET);
    await flush();
    expect(tabIndexes(root)).toEqual([-1, -1, -1]);
  });

  it("leaves widgets outside the editor and those of a disposed editor alone", async () => {
    const outside = document.createElement("div");
    outside.innerHTML = WIDGET;
    document.body.appendChild(outside);
    const { root, dispose } = editorWith(WIDGET);
    dispose();
    root.querySelector(".find-widget")!.classList.add("visible");
    // A hidden widget elsewhere on the page (another component's) keeps the tab order it has.
    outside.querySelector(".find-widget")!.classList.add("hidden");
    await flush();
    expect(tabIndexes(root)).toEqual([-1, -1, -1]);
    expect(tabIndexes(outside)).toEqual([0, 0, 0]);
  });
});
