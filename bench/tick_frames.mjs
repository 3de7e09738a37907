// What one tick of the page's clock costs: from a trace of the page's renderer, each frame that a
// timer's task drew, split by phase on the main thread (style, layout, pre-paint, paint, layerize,
// commit) and by thread for the rest of the process (the compositor, raster workers), what each paint
// began at (the frame's, and the layers repainted inside it), and how many composited layers there are.
import { layerTree, startTrace } from "./page_trace.mjs";

const EXTRA = ["toplevel", "v8.execute", "disabled-by-default-cc.debug", "viz"];
const MAIN_PHASES = ["FunctionCall", "UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "Commit", "UpdateLayer", "HitTest"];
// After the main thread's commit, the compositor and raster threads finish the frame within this.
const FRAME_TAIL_US = 60_000;

/** Starts tracing; the answer stops it and resolves to the lines that describe the tick frames. */
export async function startTickFrames(cdp) {
  const stop = await startTrace(cdp, { light: true, extra: EXTRA });
  return async () => {
    const events = await stop();
    const layers = await layerTree(cdp);
    await cdp.send("LayerTree.disable");
    return [...describeFrames(events), `  composited layers: ${layers.length} (${layers.filter((l) => l.drawsContent).length} draw content)`];
  };
}

function describeFrames(events) {
  const threadName = new Map(events.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [`${e.pid}:${e.tid}`, e.args?.name]));
  const work = new Map();
  for (const e of events) if (threadName.get(`${e.pid}:${e.tid}`) === "CrRendererMain" && e.ph === "X") work.set(`${e.pid}:${e.tid}`, (work.get(`${e.pid}:${e.tid}`) ?? 0) + (e.dur ?? 0));
  const main = [...work.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (!main) return ["  (no renderer main thread in the trace)"];
  const pid = Number(main.split(":")[0]);
  const mine = events.filter((e) => e.pid === pid && e.ph === "X").sort((a, b) => a.ts - b.ts);
  const onMain = mine.filter((e) => `${e.pid}:${e.tid}` === main);
  // A tick frame: a timer's task, then the main thread's next commit; it ends FRAME_TAIL_US after that.
  const frames = [];
  let fired = null;
  for (const e of onMain) {
    if (e.name === "TimerFire") fired ??= e.ts;
    else if (e.name === "Commit" && fired !== null) {
      frames.push({ start: fired, commit: e.ts, end: e.ts + e.dur + FRAME_TAIL_US });
      fired = null;
    }
  }
  if (frames.length === 0) return ["  no timer drew a frame over the trace"];
  const phases = new Map();
  const paints = new Map();
  const rasters = new Map();
  const threads = new Map();
  const others = new Map();
  const ends = new Map();
  const cpu = (e) => e.tdur ?? e.dur ?? 0;
  let paintEnd = -Infinity;
  for (const e of mine) {
    const frame = frames.find((f) => e.ts >= f.start && e.ts < f.end);
    if (!frame) continue;
    const thread = `${e.pid}:${e.tid}`;
    // A layer repainted inside the frame's paint has a Paint event of its own, nested in the frame's.
    const nested = e.name === "Paint" && e.ts < paintEnd;
    if (e.name === "Paint" && !nested) paintEnd = e.ts + (e.dur ?? 0);
    if (thread === main && MAIN_PHASES.includes(e.name) && e.ts <= frame.commit && !nested) phases.set(e.name, (phases.get(e.name) ?? 0) + cpu(e));
    // What each paint covered: the node it began at and the clip's size.
    if (thread === main && e.name === "Paint") {
      const clip = e.args?.data?.clip;
      const size = clip ? `${Math.round(clip[2] - clip[0])}×${Math.round(clip[5] - clip[1])}` : "?";
      const key = `node ${e.args?.data?.nodeId ?? "?"} layer ${e.args?.data?.layerId ?? "?"} clip ${size}`;
      paints.set(key, (paints.get(key) ?? 0) + cpu(e));
    }
    if (e.name === "RasterTask") {
      const key = `layer ${e.args?.tileData?.layerId ?? "?"}`;
      rasters.set(key, (rasters.get(key) ?? 0) + cpu(e));
    }
    // The outermost events of each thread, and what runs inside them, by name.
    if (e.ts >= (ends.get(thread) ?? -Infinity)) {
      ends.set(thread, e.ts + (e.dur ?? 0));
      const name = threadName.get(thread) ?? thread;
      threads.set(name, (threads.get(name) ?? 0) + cpu(e));
    }
    if (thread !== main) {
      const key = `${threadName.get(thread) ?? thread}: ${e.name}`;
      others.set(key, (others.get(key) ?? 0) + cpu(e));
    }
  }
  const per = (us) => (us / frames.length / 1000).toFixed(2).padStart(6);
  const rows = (map, top) => [...map.entries()].sort((a, b) => b[1] - a[1]).slice(0, top).map(([k, us]) => `    ${per(us)} ms  ${k}`);
  return [
    `  tick frames traced: ${frames.length}; per frame, CPU by thread of the web process (outermost events):`,
    ...rows(threads, 8),
    "  per frame, main thread by phase (CPU, up to its commit):",
    ...rows(phases, 12),
    "  per frame, the other threads' events by name (CPU, nested ones included):",
    ...rows(others, 16),
    "  per frame, paints by where they began (CPU; the frame's paint, and within it each layer it repainted):",
    ...rows(paints, 8),
    "  per frame, raster tasks by layer (CPU):",
    ...rows(rasters, 8),
  ];
}
