// What the page's main thread spends a window on, and why its layers are layers: a Chromium trace
// over a CDP session, summed by event name on the renderer's main thread, and the composited layers
// of the page grouped by the reasons Chromium gives for them.

const CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "cc", "disabled-by-default-devtools.timeline.frame", "disabled-by-default-devtools.timeline.stack"].join(",");

// Without the stacks of every event, which cost the page more than some of what they show.
const LIGHT_CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "cc"].join(",");

/** Starts a trace (`light`: without stacks; `extra`: more categories); the answer stops it and resolves to the trace's events. */
export async function startTrace(cdp, { light = false, extra = [] } = {}) {
  await cdp.send("Tracing.start", { categories: [light ? LIGHT_CATEGORIES : CATEGORIES, ...extra].join(","), transferMode: "ReturnAsStream" });
  return async () => {
    const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
    await cdp.send("Tracing.end");
    const { stream } = await done;
    let text = "";
    for (;;) {
      const chunk = await cdp.send("IO.read", { handle: stream });
      text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString("utf8") : chunk.data;
      if (chunk.eof) break;
    }
    await cdp.send("IO.close", { handle: stream });
    const parsed = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : parsed.traceEvents;
  };
}

/**
 * Milliseconds per event name on the busiest renderer main thread, the largest first: `ms` of wall
 * time and `cpu` of the thread's own time, which a loaded machine does not stretch.
 */
export function mainThreadTime(events, top = 14) {
  const names = new Map();
  for (const e of events) if (e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain") names.set(`${e.pid}:${e.tid}`, 0);
  const totals = new Map();
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (!names.has(thread) || e.ph !== "X" || typeof e.dur !== "number") continue;
    names.set(thread, names.get(thread) + e.dur);
    const byName = totals.get(thread) ?? new Map();
    const sum = byName.get(e.name) ?? { wall: 0, cpu: 0 };
    sum.wall += e.dur;
    sum.cpu += typeof e.tdur === "number" ? e.tdur : 0;
    byName.set(e.name, sum);
    totals.set(thread, byName);
  }
  const busiest = [...names.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const byName = totals.get(busiest) ?? new Map();
  return [...byName.entries()]
    .sort((a, b) => b[1].wall - a[1].wall)
    .slice(0, top)
    .map(([name, sum]) => ({ name, ms: sum.wall / 1000, cpu: sum.cpu / 1000 }));
}

/** The page's composited layers as the compositor has them now (none after 5 s without an answer); LayerTree is left enabled. */
export async function layerTree(cdp) {
  const tree = new Promise((resolve) => {
    const seen = (e) => {
      if (!e.layers) return;
      cdp.off("LayerTree.layerTreeDidChange", seen);
      resolve(e.layers);
    };
    cdp.on("LayerTree.layerTreeDidChange", seen);
  });
  await cdp.send("LayerTree.enable");
  return Promise.race([tree, new Promise((resolve) => setTimeout(() => resolve([]), 5000))]);
}

/** The page's composited layers: how many, how many draw, and the count per compositing reason. */
export async function layerReasons(cdp) {
  await cdp.send("DOM.enable");
  const layers = await layerTree(cdp);
  const reasons = new Map();
  for (const layer of layers) {
    const answer = await cdp.send("LayerTree.compositingReasons", { layerId: layer.layerId }).catch(() => ({ compositingReasonIds: ["(unknown)"] }));
    const ids = answer.compositingReasonIds ?? answer.compositingReasons ?? [];
    const key = ids.length ? ids.join("+") : "(none)";
    reasons.set(key, (reasons.get(key) ?? 0) + 1);
  }
  await cdp.send("LayerTree.disable");
  return {
    layers: layers.length,
    drawing: layers.filter((l) => l.drawsContent).length,
    reasons: [...reasons.entries()].sort((a, b) => b[1] - a[1]),
  };
}

/** Elements whose style asks for a layer of their own (will-change, a 3D transform, a hidden back face), counted by class. */
export function layerHints(page) {
  return page.evaluate(() => {
    const counts = new Map();
    for (const el of document.querySelectorAll("*")) {
      const css = getComputedStyle(el);
      const hints = [css.willChange !== "auto" && `will-change:${css.willChange}`, css.transform.startsWith("matrix3d") && "3d", css.backfaceVisibility === "hidden" && "backface"].filter(Boolean);
      if (hints.length === 0) continue;
      const key = `${el.localName}.${[...el.classList].slice(0, 2).join(".")} ${hints.join(" ")}`;
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
    return [...counts.entries()].sort((a, b) => b[1] - a[1]);
  });
}

/** Style and layout forced by script, in ms per the script position that asked for it, the largest first. */
export function forcedLayoutSites(events, top = 8) {
  const sites = new Map();
  for (const e of events) {
    if (e.ph !== "X" || (e.name !== "Layout" && e.name !== "UpdateLayoutTree")) continue;
    const stack = e.args?.beginData?.stackTrace ?? e.args?.data?.stackTrace;
    if (!stack?.length) continue;
    const frame = stack[0];
    const key = `${e.name} ${frame.functionName || "(anonymous)"} ${String(frame.url).split("/").pop()}:${frame.lineNumber}:${frame.columnNumber}`;
    sites.set(key, (sites.get(key) ?? 0) + e.dur);
  }
  return [...sites.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([site, us]) => ({ site, ms: us / 1000 }));
}

/** Busy milliseconds per thread of every process in the trace (top-level events only), the busiest first. */
export function threadTime(events, top = 10) {
  const processes = new Map();
  const threads = new Map();
  for (const e of events) {
    if (e.ph !== "M") continue;
    if (e.name === "process_name") processes.set(e.pid, e.args?.name);
    if (e.name === "thread_name") threads.set(`${e.pid}:${e.tid}`, e.args?.name);
  }
  // Nested events are inside their parent's time: only the outermost of each thread counts.
  const busy = new Map();
  const ends = new Map();
  for (const e of [...events].filter((e) => e.ph === "X" && typeof e.dur === "number").sort((a, b) => a.ts - b.ts)) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ts < (ends.get(thread) ?? -Infinity)) continue;
    ends.set(thread, e.ts + e.dur);
    busy.set(thread, (busy.get(thread) ?? 0) + e.dur);
  }
  return [...busy.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, top)
    .map(([thread, us]) => ({ name: `${processes.get(Number(thread.split(":")[0])) ?? "?"}/${threads.get(thread) ?? thread}`, ms: us / 1000 }));
}

// The page's JavaScript by what it does, from a sampling profile: each sample goes to the innermost
// frame on its stack that names a kind of work, so a row built inside a parse counts as a row.
const JS_KINDS = [
  ["rows", (f) => /^(createRow|renderRows|_renderRows|_setCellUnderline)$/.test(f.functionName)],
  // The input handler's own parse too: a wrapper of the page's between it and the write buffer is not parsing.
  ["parse", (f) => /^(_innerWrite|parse)$/.test(f.functionName) && /xterm/.test(f.url)],
  ["scrollbar", (f) => /xterm/.test(f.url) && /^(_sync|_handleScroll|setScrollDimensions|setScrollPosition|_onDidScroll|_render|_onElementDimensions|_reveal|_updateScrollbar)/.test(f.functionName)],
  ["xterm other", (f) => /xterm/.test(f.url)],
  ["ours", (f) => /\/assets\/index-|\/src\//.test(f.url)],
  ["other script", (f) => f.url !== ""],
];

/** Starts a sampling profile of the page's JavaScript; the answer stops it and resolves to ms per kind of work. */
export async function startJsProfile(cdp) {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  return async () => {
    const { profile } = await cdp.send("Profiler.stop");
    await cdp.send("Profiler.disable");
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
    // Walking from the root: a frame of a kind sets it, except that xterm's own frames stay inside the
    // xterm work (rows, parse, scrollbar) that called them, and a parse's rows count as rows.
    const specific = new Set(["rows", "parse", "scrollbar"]);
    const kindOf = new Map();
    const kind = (id) => {
      if (kindOf.has(id)) return kindOf.get(id);
      const frame = byId.get(id).callFrame;
      const above = parent.has(id) ? kind(parent.get(id)) : undefined;
      let mine = above;
      if (frame.functionName === "(garbage collector)") mine = "gc";
      else if (["(program)", "(idle)", "(root)"].includes(frame.functionName)) mine = frame.functionName;
      else {
        const k = JS_KINDS.find(([, test]) => test(frame))?.[0];
        const inXterm = specific.has(above) && (k === "xterm other" || k === "scrollbar" || (k === "parse" && above === "parse"));
        if (k && !inXterm) mine = k;
      }
      kindOf.set(id, mine);
      return mine;
    };
    const totals = new Map();
    const self = new Map();
    const deltas = profile.timeDeltas ?? [];
    for (let i = 0; i < profile.samples.length; i++) {
      const id = profile.samples[i];
      const us = deltas[i + 1] ?? deltas[i] ?? 0;
      const k = kind(id) ?? "(root)";
      totals.set(k, (totals.get(k) ?? 0) + us);
      const frame = byId.get(id).callFrame;
      const where = `${frame.functionName || "(anonymous)"} ${frame.url.split("/").pop()}:${frame.lineNumber} [${k}]`;
      self.set(where, (self.get(where) ?? 0) + us);
    }
    const ms = (map) => [...map.entries()].sort((a, b) => b[1] - a[1]).map(([name, us]) => ({ name, ms: us / 1000 }));
    return { kinds: ms(totals), functions: ms(self).filter((t) => !t.name.startsWith("(")).slice(0, 16) };
  };
}

/** The main thread's native work by phase (style, layout, paint, composite, GC) in wall and CPU ms, from a trace. */
export function renderPhases(events) {
  const phases = {
    style: ["UpdateLayoutTree", "RecalculateStyles"],
    layout: ["Layout"],
    paint: ["PrePaint", "Paint", "PaintImage"],
    composite: ["Layerize", "Commit", "UpdateLayer", "CompositeLayers"],
    gc: ["MinorGC", "MajorGC", "BlinkGC.AtomicPhase"],
  };
  const out = {};
  for (const [phase, names] of Object.entries(phases)) {
    const sums = mainThreadTime(events, 1000).filter((t) => names.includes(t.name));
    out[phase] = { ms: sums.reduce((s, t) => s + t.ms, 0), cpu: sums.reduce((s, t) => s + t.cpu, 0) };
  }
  return out;
}

/** Wall and CPU ms the busiest renderer main thread was in outermost events. */
export function mainThreadBusy(events) {
  const mains = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  const busy = new Map();
  const ends = new Map();
  for (const e of events.filter((e) => e.ph === "X" && typeof e.dur === "number" && mains.has(`${e.pid}:${e.tid}`)).sort((a, b) => a.ts - b.ts)) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ts < (ends.get(thread) ?? -Infinity)) continue;
    ends.set(thread, e.ts + e.dur);
    const sum = busy.get(thread) ?? { ms: 0, cpu: 0 };
    sum.ms += e.dur / 1000;
    sum.cpu += (typeof e.tdur === "number" ? e.tdur : 0) / 1000;
    busy.set(thread, sum);
  }
  return [...busy.values()].sort((a, b) => b.ms - a.ms)[0] ?? { ms: 0, cpu: 0 };
}

// What each frame interval of the main thread held, by kind of work: an interval runs from the start
// of one frame's animation callbacks to the next's, and every event's own time (without the events
// nested in it) goes to the nearest kind named on its way from the outermost event.
const WORK_KINDS = {
  "frame callbacks": ["FireAnimationFrame"],
  timers: ["TimerFire"],
  events: ["EventDispatch", "HandlePostMessage"],
  network: ["ResourceReceiveResponse", "ResourceReceivedData", "ResourceFinish", "WebSocketReceive", "XHRLoad", "XHRReadyStateChange"],
  scheduled: ["SchedulePostTaskCallback", "RunPostTaskCallback"],
  microtasks: ["RunMicrotasks"],
  style: ["UpdateLayoutTree", "RecalculateStyles"],
  layout: ["Layout"],
  paint: ["PrePaint", "Paint", "PaintImage"],
  composite: ["Layerize", "Commit", "UpdateLayer", "CompositeLayers"],
  gc: ["MinorGC", "MajorGC", "BlinkGC.AtomicPhase", "V8.GC_SCAVENGER", "V8.GCScavenger"],
};
const KIND_OF_EVENT = new Map(Object.entries(WORK_KINDS).flatMap(([kind, names]) => names.map((n) => [n, kind])));

/** The busiest renderer main thread's frame intervals: `ms` long, and `work` of main-thread ms per kind. */
export function frameIntervals(events) {
  const mains = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== "X" || typeof e.dur !== "number" || !mains.has(`${e.pid}:${e.tid}`)) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const list = [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? [];
  // Parents before children: by start, and the longer first at the same start.
  list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const starts = [];
  for (const e of list) if (e.name === "FireAnimationFrame" && (starts.length === 0 || e.ts - starts.at(-1) > 8000)) starts.push(e.ts);
  const intervals = starts.slice(1).map((end, i) => ({ start: starts[i], ms: (end - starts[i]) / 1000, work: {} }));
  // Each event's own time: its length less that of the events directly inside it.
  const stack = [];
  const own = [];
  for (const e of list) {
    while (stack.length && stack.at(-1).end <= e.ts) stack.pop();
    const parent = stack.at(-1);
    const kind = KIND_OF_EVENT.get(e.name) ?? parent?.kind ?? `other (${e.name})`;
    const item = { ts: e.ts, end: e.ts + e.dur, own: e.dur, kind };
    if (parent) parent.own -= Math.min(e.dur, parent.end - e.ts);
    stack.push(item);
    own.push(item);
  }
  let at = 0;
  for (const item of own) {
    while (at < intervals.length && intervals[at].start + intervals[at].ms * 1000 <= item.ts) at += 1;
    if (at >= intervals.length) break;
    if (item.ts < intervals[at].start || item.own <= 0) continue;
    const work = intervals[at].work;
    work[item.kind] = (work[item.kind] ?? 0) + item.own / 1000;
  }
  return intervals;
}

/**
 * The collections on the busiest renderer main thread: per kind (minor, major), how many, their wall
 * and CPU ms in all and the longest's, and the heap (MiB) before and after the largest. A wall time
 * well above the CPU time is a pause that waited for the collector's helper threads.
 */
export function collections(events) {
  const mains = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  const counts = new Map();
  for (const e of events) if (e.ph === "X" && mains.has(`${e.pid}:${e.tid}`)) counts.set(`${e.pid}:${e.tid}`, (counts.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
  const busiest = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const kinds = { minor: "MinorGC", major: "MajorGC" };
  const mib = (bytes) => (typeof bytes === "number" ? bytes / 1024 / 1024 : NaN);
  return Object.entries(kinds).map(([kind, name]) => {
    const list = events.filter((e) => e.ph === "X" && e.name === name && typeof e.dur === "number" && `${e.pid}:${e.tid}` === busiest);
    const longest = list.reduce((a, e) => (a && a.dur >= e.dur ? a : e), null);
    return {
      kind,
      count: list.length,
      ms: list.reduce((s, e) => s + e.dur, 0) / 1000,
      cpu: list.reduce((s, e) => s + (e.tdur ?? 0), 0) / 1000,
      longestMs: longest ? longest.dur / 1000 : 0,
      longestCpu: longest ? (longest.tdur ?? 0) / 1000 : 0,
      heapBefore: mib(longest?.args?.usedHeapSizeBefore),
      heapAfter: mib(longest?.args?.usedHeapSizeAfter),
    };
  });
}
