// One clock drives every animated element: a timer runs only while something is attached.

export type AnimationKind = "spin" | "pulse" | "breathe" | "blink" | "star" | "shimmer";

const STAR_FRAMES = ["·", "✢", "✳", "✶", "✻", "✽", "✻", "✶", "✳", "✢"];
const attached = new Map<HTMLElement, { kind: AnimationKind; last: string | null }>();
let timer: ReturnType<typeof setInterval> | null = null;

export function animationValue(kind: AnimationKind, t: number): string {
  switch (kind) {
    case "spin":
      return `rotate(${(Math.floor((t % 1200) / 80) * 24) % 360}deg)`;
    case "pulse":
      return (0.675 + 0.325 * Math.cos((2 * Math.PI * (t % 1200)) / 1200)).toFixed(2);
    case "breathe":
      return (0.75 + 0.25 * Math.cos((2 * Math.PI * (t % 2000)) / 2000)).toFixed(2);
    case "blink":
      return t % 1000 < 500 ? "1" : "0";
    case "star":
      return STAR_FRAMES[Math.floor(t / 160) % 10];
    case "shimmer":
      return `${Math.max(0, 100 - (Math.floor((t % 2800) / 80) * 80 * 100) / 2000).toFixed(0)}%`;
  }
}

function write(el: HTMLElement, kind: AnimationKind, value: string | null): void {
  switch (kind) {
    case "spin":
      el.style.transform = value ?? "";
      break;
    case "pulse":
    case "breathe":
      el.style.opacity = value ?? "";
      break;
    case "blink":
      if (value === null) el.style.removeProperty("--zv-blink");
      else el.style.setProperty("--zv-blink", value);
      break;
    case "star":
      el.textContent = value ?? "";
      break;
    case "shimmer":
      if (value === null) el.style.removeProperty("--zv-shimmer");
      else el.style.setProperty("--zv-shimmer", value);
      break;
  }
}

function tick(): void {
  const t = Date.now();
  for (const [el, entry] of attached) {
    const value = animationValue(entry.kind, t);
    if (value !== entry.last) {
      entry.last = value;
      write(el, entry.kind, value);
    }
  }
}

export function attachAnimation(el: HTMLElement, kind: AnimationKind): () => void {
  const value = animationValue(kind, Date.now());
  attached.set(el, { kind, last: value });
  write(el, kind, value);
  timer ??= setInterval(tick, 80);
  return () => {
    if (!attached.delete(el)) return;
    write(el, kind, null);
    if (attached.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}

export function animationTimerRunning(): boolean {
  return timer !== null;
}
