// How a live duration's text is drawn in its box, so that a tick repaints without laying anything
// out. Each digit is a cell holding all ten digits, stacked at no width over a hidden "0" that gives
// the cell its width; the cell's `data-digit` shows one of them (base.css) and the others stay
// hidden, so they are neither seen, copied nor read out. Digits are tabular, so every cell has one
// width and a tick leaves the line as it was. Only a change of shape ("9s" to "10s", "59s" to "1m")
// builds the box's cells again and lays the box out.

const DIGITS = "0123456789";

const shapeOf = (text: string) => text.replace(/[0-9]/g, "0");

function digitCell(digit: string): HTMLElement {
  const cell = document.createElement("span");
  cell.className = "zv-digit";
  cell.setAttribute("data-digit", digit);
  for (const face of [...DIGITS, "0"]) {
    const glyph = document.createElement("span");
    glyph.textContent = face;
    cell.append(glyph);
  }
  return cell;
}

/** Draws `text` in `box`, flipping only the digit cells that change while its shape stays. */
export function drawAge(box: HTMLElement, text: string): void {
  const shape = shapeOf(text);
  if (box.dataset.shape === shape) {
    const digits = text.match(/[0-9]/g) ?? [];
    box.querySelectorAll(":scope > .zv-digit").forEach((cell, i) => {
      if (cell.getAttribute("data-digit") !== digits[i]) cell.setAttribute("data-digit", digits[i]);
    });
    return;
  }
  const parts = (text.match(/[0-9]|[^0-9]+/g) ?? []).map((run) => (/[0-9]/.test(run) ? digitCell(run) : run));
  box.dataset.shape = shape;
  box.replaceChildren(...parts);
}

/** The text `node` shows, with each digit cell of a duration in it read as the digit it shows. */
export function shownText(node: Node): string {
  if (node instanceof Element && node.classList.contains("zv-digit")) return node.getAttribute("data-digit") ?? "";
  if (!(node instanceof Element)) return node.textContent ?? "";
  let text = "";
  for (const child of node.childNodes) text += shownText(child);
  return text;
}
