// What the real window's frames did: from WebKit's timeline of the page, each rendering frame that laid
// out or painted, by where its layout started (the layout root: the whole page, or a region that
// contains its own layout) and the rectangles it painted, with how often each kind of frame came.
// A frame whose layout root is the whole page although its changes lie in one region is one whose
// changes sit under two separate layout boundaries: WebKit then lays out from the page's root.

const box = (quad) => `${quad[2] - quad[0]}x${quad[5] - quad[1]}+${quad[0]}+${quad[1]}`;

function frameKind(frame) {
  const roots = [];
  const paints = [];
  const visit = (record) => {
    if (record.type === "Layout" && record.data?.root) roots.push(box(record.data.root));
    if (record.type === "Paint" && record.data?.clip) paints.push(box(record.data.clip));
    for (const child of record.children ?? []) visit(child);
  };
  visit(frame);
  if (roots.length === 0 && paints.length === 0) return null;
  return `layout ${roots.length ? [...new Set(roots)].join(", ") : "none"}; paint ${paints.length ? paints.join(" ") : "none"}`;
}

/** The lines that describe the rendering frames among `records`, taken over `seconds`. */
export function describeWindowFrames(records, seconds) {
  const frames = records.filter((r) => r.type === "RenderingFrame");
  const kinds = new Map();
  for (const frame of frames) {
    const kind = frameKind(frame);
    if (kind) kinds.set(kind, (kinds.get(kind) ?? 0) + 1);
  }
  const drawn = [...kinds.values()].reduce((a, b) => a + b, 0);
  return [
    `  ${frames.length} rendering frames in ${seconds} s, ${drawn} of them laid out or painted (page coordinates, WxH+X+Y):`,
    ...[...kinds.entries()].sort((a, b) => b[1] - a[1]).map(([kind, n]) => `    ${String(n).padStart(4)} × ${kind}`),
  ];
}
