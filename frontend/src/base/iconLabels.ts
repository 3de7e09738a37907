// Labels with "$(name)" icon references, as extensions write them.

const ICON_REF = /(\\?)\$\(([A-Za-z0-9-]+)(~[A-Za-z]+)?\)/g;

/** A label with its icon references removed and trimmed, as the matcher sees it. */
export function labelWithoutIcons(label: string): string {
  return label.replace(ICON_REF, (all, escaped: string) => (escaped ? all.slice(1) : "")).trim();
}

export type LabelPart = { text: string } | { icon: string; spin: boolean };

/** Splits a label into text and icon references ("\$(" stays a literal "$("). */
export function labelParts(label: string): LabelPart[] {
  const parts: LabelPart[] = [];
  let last = 0;
  for (const m of label.matchAll(ICON_REF)) {
    const at = m.index ?? 0;
    if (at > last) parts.push({ text: label.slice(last, at) });
    if (m[1]) parts.push({ text: m[0].slice(1) });
    else parts.push({ icon: m[2] === "loading" ? "sync" : m[2], spin: m[2] === "loading" || m[3] === "~spin" });
    last = at + m[0].length;
  }
  if (last < label.length) parts.push({ text: label.slice(last) });
  return parts;
}
