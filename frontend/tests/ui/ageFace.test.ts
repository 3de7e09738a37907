import { afterEach, describe, expect, it } from "vitest";
import { drawAge, shownText } from "../../src/ui/ageFace";

afterEach(() => document.body.replaceChildren());

function box(): HTMLElement {
  const element = document.createElement("span");
  document.body.append(element);
  return element;
}

/** Every change `act` makes under `target`, by kind. */
function changesOf(target: Node, act: () => void) {
  const observer = new MutationObserver(() => {});
  observer.observe(target, { subtree: true, childList: true, attributes: true, characterData: true });
  act();
  const records = observer.takeRecords();
  observer.disconnect();
  return { structure: records.filter((r) => r.type !== "attributes" || r.attributeName !== "data-digit").length, digits: records.filter((r) => r.attributeName === "data-digit").length };
}

describe("a live duration's face", () => {
  it.each([
    ["0s", "7s"],
    ["59s", "58s"],
    ["1h 0m", "2h 9m"],
  ])("a tick within one shape (%s to %s) flips digit cells and changes nothing else", (from, to) => {
    const element = box();
    drawAge(element, from);
    const changes = changesOf(element, () => drawAge(element, to));
    expect(shownText(element)).toBe(to);
    expect(changes.structure).toBe(0);
    expect(changes.digits).toBe([...from].filter((c, i) => c !== to[i]).length);
  });

  it.each([
    ["9s", "10s"],
    ["59s", "1m"],
    ["59m", "1h 0m"],
  ])("a new shape (%s to %s) builds the cells again", (from, to) => {
    const element = box();
    drawAge(element, from);
    const changes = changesOf(element, () => drawAge(element, to));
    expect(shownText(element)).toBe(to);
    expect(changes.structure).toBeGreaterThan(0);
  });

  it("each digit cell holds every glyph, and marks the one it shows; other text stays text", () => {
    const element = box();
    drawAge(element, "1h 5m");
    const cells = [...element.querySelectorAll(".zv-digit")];
    expect(cells.map((cell) => cell.getAttribute("data-digit"))).toEqual(["1", "5"]);
    expect(cells.map((cell) => [...cell.children].map((glyph) => glyph.textContent).join(""))).toEqual(["01234567890", "01234567890"]);
    expect([...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent)).toEqual(["h ", "m"]);
    drawAge(element, "1h 5m");
    expect(shownText(element)).toBe("1h 5m");
  });
});
