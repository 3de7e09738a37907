// A caret drawn still in place of a text field's own, for the length of a rest (ui/caretRest.ts).
// Where the window can only stop the engine's blink wherever it stands, shown or hidden, the field's
// own caret is made transparent and this mark stands where it is, so the user still sees where they
// type. It is a sibling of the field, absolutely placed in the field's own containing block, so it
// stacks with the field under any menu or dialog over it and moves with it.

export const STEADY_CARET_CLASS = "zv-caret-steady";
const MARK_CLASS = "zv-steady-caret-mark";

type TextField = HTMLTextAreaElement | HTMLInputElement;

// What decides where a field lays out its text, copied onto the measuring copy.
const TEXT_LAYOUT = [
  "direction", "boxSizing", "width", "height", "overflowX", "overflowY",
  "borderTopWidth", "borderRightWidth", "borderBottomWidth", "borderLeftWidth", "borderStyle",
  "paddingTop", "paddingRight", "paddingBottom", "paddingLeft",
  "fontStyle", "fontVariant", "fontWeight", "fontStretch", "fontSize", "fontFamily", "lineHeight",
  "fontFeatureSettings", "fontVariationSettings", "fontKerning",
  "textAlign", "textTransform", "textIndent", "letterSpacing", "wordSpacing", "tabSize",
] as const;

// Input types whose caret offset the page can read (the others throw on selectionStart).
const SELECTABLE_INPUTS = new Set(["text", "search", "url", "tel", "password"]);

function textField(element: Element | null): TextField | null {
  if (element instanceof HTMLTextAreaElement) return element;
  if (element instanceof HTMLInputElement && SELECTABLE_INPUTS.has(element.type)) return element;
  return null;
}

/** The colour `field`'s caret is drawn in, or null when it is drawn in none (transparent). */
function caretColour(field: TextField): string | null {
  const style = getComputedStyle(field);
  const colour = style.caretColor === "auto" ? style.color : style.caretColor;
  return colour === "transparent" || colour === "rgba(0, 0, 0, 0)" ? null : colour;
}

/** Whether `element` is a text field whose caret is drawn in no colour (an editor's hidden input). */
export function caretUnseen(element: Element | null): boolean {
  const field = textField(element);
  return field !== null && caretColour(field) === null;
}

interface CaretBox {
  left: number;
  top: number;
  height: number;
}

/** Where the caret of `field` stands, from the field's padding edge as it is scrolled; null when it shows none. */
function caretBox(field: TextField): CaretBox | null {
  const at = field.selectionStart;
  if (at === null || at !== field.selectionEnd || field.readOnly || field.disabled) return null;
  const style = getComputedStyle(field);
  const copy = document.createElement("div");
  for (const property of TEXT_LAYOUT) copy.style[property] = style[property];
  Object.assign(copy.style, {
    position: "absolute",
    visibility: "hidden",
    top: "0",
    left: "-10000px",
    whiteSpace: field instanceof HTMLTextAreaElement ? "pre-wrap" : "pre",
    overflowWrap: field instanceof HTMLTextAreaElement ? "break-word" : "normal",
  });
  const value = field instanceof HTMLInputElement && field.type === "password" ? "•".repeat(field.value.length) : field.value;
  copy.textContent = value.slice(0, at);
  const mark = copy.appendChild(document.createElement("span"));
  mark.textContent = "\u200b";
  copy.appendChild(document.createTextNode(value.slice(at)));
  document.body.appendChild(copy);
  const height = mark.offsetHeight;
  const left = mark.offsetLeft - field.scrollLeft;
  // A single-line field centres its line, which a block does not.
  const top = field instanceof HTMLInputElement ? (field.clientHeight - height) / 2 : mark.offsetTop - field.scrollTop;
  copy.remove();
  if (height <= 0 || left < 0 || left > field.clientWidth || top + height <= 0 || top >= field.clientHeight) return null;
  return { left, top, height };
}

/**
 * Stands a still caret where `element`'s own one is and hides that one, when `element` is a text field
 * showing a caret; answers what takes it away again, or null when there is nothing to stand in for.
 */
export function standSteadyCaret(element: Element | null): (() => void) | null {
  const field = textField(element);
  if (!field?.parentElement || !field.offsetParent) return null;
  const colour = caretColour(field);
  if (colour === null) return null;
  const box = caretBox(field);
  if (!box) return null;
  const mark = document.createElement("div");
  mark.className = MARK_CLASS;
  mark.setAttribute("aria-hidden", "true");
  Object.assign(mark.style, { position: "absolute", width: "1px", height: `${box.height}px`, pointerEvents: "none", background: colour });
  field.after(mark);
  // The mark is placed from the field's own offsets, which are only its containing block's when both
  // share one.
  if (mark.offsetParent !== field.offsetParent) {
    mark.remove();
    return null;
  }
  mark.style.left = `${field.offsetLeft + field.clientLeft + box.left}px`;
  mark.style.top = `${field.offsetTop + field.clientTop + box.top}px`;
  field.classList.add(STEADY_CARET_CLASS);
  return () => {
    field.classList.remove(STEADY_CARET_CLASS);
    mark.remove();
  };
}
