// Why an idle page works: from a Chromium trace of the page's renderer, the timers that fired and
// the animation frames that ran (by the script position that set them up), the style, layout and
// paint each caused, the elements whose change invalidated them, and the main thread's busy time
// per second, so a tick of the clock shows as a second that costs more than its neighbours.
import { startTrace } from "./page_trace.mjs";

const EXTRA = ["toplevel", "disabled-by-default-devtools.timeline.invalidationTracking", "blink.animations", "v8.execute"];

/** Starts the trace; the answer stops it and resolves to the lines that describe the rest. */
export async function startRestCauses(cdp) {
  const stop = await startTrace(cdp, { extra: EXTRA });
  return async () => describe(await stop());
}

const where = (frame) => (frame ? `${frame.functionName || "(anonymous)"} ${String(frame.url).split("/").pop()}:${frame.lineNumber}` : "(no stack)");

function add(map, key, us = 0) {
  const sum = map.get(key) ?? { n: 0, us: 0 };
  sum.n++;
  sum.us += us;
  map.set(key, sum);
}

const table = (title, map, top = 12) => [
  `  ${title}: ${map.size ? "" : "none"}`,
  ...[...map.entries()]
    .sort((a, b) => b[1].us - a[1].us || b[1].n - a[1].n)
    .slice(0, top)
    .map(([key, { n, us }]) => `    ${String(n).padStart(5)} × ${(us / 1000).toFixed(1).padStart(7)} ms  ${key}`),
];

function describe(events) {
  const mains = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`));
  // The page's renderer: the main thread with the most traced work.
  const work = new Map();
  for (const e of events) if (mains.has(`${e.pid}:${e.tid}`) && e.ph === "X") work.set(`${e.pid}:${e.tid}`, (work.get(`${e.pid}:${e.tid}`) ?? 0) + (e.dur ?? 0));
  const main = [...work.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (!main) return ["  (no renderer main thread in the trace)"];
  const pid = Number(main.split(":")[0]);
  const mine = events.filter((e) => e.pid === pid).sort((a, b) => a.ts - b.ts);
  const onMain = mine.filter((e) => `${e.pid}:${e.tid}` === main);
  const start = onMain.find((e) => e.ph === "X")?.ts ?? 0;

  // Where each timer and frame request was made, so a firing names its origin.
  const installed = new Map();
  const requested = new Map();
  for (const e of mine) {
    const data = e.args?.data;
    if (e.name === "TimerInstall") installed.set(data?.timerId, `${where(data?.stackTrace?.[0])} (${data?.singleShot ? "once" : "every"} ${data?.timeout} ms)`);
    if (e.name === "RequestAnimationFrame") requested.set(data?.id, where(data?.stackTrace?.[0]));
  }
  const timers = new Map();
  const frames = new Map();
  const calls = new Map();
  const phases = new Map();
  const layouts = new Map();
  const invalidations = new Map();
  const animations = new Map();
  const perSecond = [];
  // Each frame the main thread commits goes to the last timer, animation frame or event before it.
  const frameCauses = new Map();
  let cause = "(nothing ran since the last frame)";
  let outerEnd = -Infinity;
  for (const e of onMain) {
    const data = e.args?.data;
    const us = e.dur ?? 0;
    if (e.name === "TimerFire") cause = `timer: ${installed.get(data?.timerId) ?? `timer ${data?.timerId} set before the trace`}`;
    else if (e.name === "FireAnimationFrame") cause = `animation frame: ${requested.get(data?.id) ?? "asked before the trace"}`;
    else if (e.name === "EventDispatch") cause = `event: ${data?.type}`;
    else if (e.name === "Commit" && e.ph === "X") {
      add(frameCauses, cause, us);
      cause = "(nothing ran since the last frame)";
    }
    if (e.ph === "X" && e.ts >= outerEnd && e.ts >= start) {
      outerEnd = e.ts + us;
      const s = Math.floor((e.ts - start) / 1e6);
      perSecond[s] = (perSecond[s] ?? 0) + (e.tdur ?? us);
    }
    if (e.name === "TimerFire") add(timers, installed.get(data?.timerId) ?? `timer ${data?.timerId} set before the trace`, us);
    else if (e.name === "FireAnimationFrame") add(frames, requested.get(data?.id) ?? `frame ${data?.id} asked before the trace`, us);
    else if (e.name === "FunctionCall") add(calls, where(data), us);
    else if (["UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "Commit", "UpdateLayer", "HitTest", "MinorGC", "MajorGC", "V8.GC_MC_BACKGROUND_MARKING", "EventDispatch"].includes(e.name) && e.ph === "X") {
      add(phases, e.name === "EventDispatch" ? `EventDispatch ${data?.type}` : e.name, us);
      if (e.name === "Layout") add(layouts, `${e.args?.beginData?.dirtyObjects ?? "?"} of ${e.args?.beginData?.totalObjects ?? "?"} objects${e.args?.beginData?.partialLayout ? ", partial" : ""}`, us);
      if (e.name === "UpdateLayoutTree") add(layouts, `style of ${e.args?.elementCount ?? "?"} elements`, us);
    } else if (e.name.endsWith("InvalidationTracking")) {
      add(invalidations, `${e.name.replace("InvalidationTracking", "")} ${data?.nodeName ?? "?"}: ${data?.reason ?? data?.invalidationList?.map((i) => i.classes ?? i.id ?? i.tagNames).join(",") ?? ""} < ${where(data?.stackTrace?.[0])}`);
    }
  }
  for (const e of mine) if (e.cat?.includes("blink.animations") && (e.ph === "b" || e.ph === "n")) add(animations, `${e.name} ${e.args?.data?.name ?? e.args?.animation?.name ?? ""}`.trim());
  // The compositor's own thread runs the frames the main thread asked for.
  const threadName = new Map(mine.filter((e) => e.ph === "M" && e.name === "thread_name").map((e) => [e.tid, e.args?.name]));
  const others = new Map();
  const ends = new Map();
  for (const e of mine) {
    if (e.ph !== "X" || `${e.pid}:${e.tid}` === main || e.ts < (ends.get(e.tid) ?? -Infinity)) continue;
    ends.set(e.tid, e.ts + (e.dur ?? 0));
    add(others, threadName.get(e.tid) ?? String(e.tid), e.tdur ?? e.dur ?? 0);
  }
  const seconds = perSecond.map((us) => ((us ?? 0) / 1000).toFixed(1));
  return [
    `  renderer main thread, CPU ms per second: ${seconds.join(" ")}`,
    ...table("frames committed (by what ran before each; time is the commit's)", frameCauses),
    ...table("timers fired (where they were set)", timers),
    ...table("animation frames run (where they were asked)", frames),
    ...table("script run (function called)", calls),
    ...table("rendering and events on the main thread", phases),
    ...table("style and layout passes (size)", layouts),
    ...table("invalidations (kind, element, reason, script position)", invalidations, 20),
    ...table("animations", animations),
    ...table("the renderer's other threads (outermost events, CPU)", others, 8),
  ];
}
