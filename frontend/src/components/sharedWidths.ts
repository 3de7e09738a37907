import type { Terminal } from "@xterm/xterm";

// The DOM renderer of every terminal measures the width of each character it draws, once per
// terminal, each measurement a layout of the page: fifty panes opening measure the same glyphs fifty
// times. Terminals with the same font share one set of measurements here instead. The measuring
// cache is the emulator's own (reached through its internals), so widths are exactly what it would
// measure; a version without it keeps measuring per terminal.
//
// A renderer also measures through its own cache while it is made, before it can be handed the shared
// one: each such measurement lays out the whole page, fifty in a row when fifty panes open at once.
// The emulator's cache class is taught to ask the shared cache of its font first, so only the first
// terminal of a font measures.

type FontWeight = string | number;

interface WidthCache {
  setFont(font: string, fontSize: number, weight: FontWeight, weightBold: FontWeight): void;
  get(c: string, bold: boolean | number, italic: boolean | number): number;
  clear(): void;
  dispose(): void;
}

type WidthCacheClass = new (document: Document, helperContainer: HTMLElement) => WidthCache;

/** The fields of the emulator's own cache that name its font, and its measuring step (variant: bit 0 bold, bit 1 italic). */
interface OwnCache {
  _font?: string;
  _fontSize?: number;
  _weight?: FontWeight;
  _weightBold?: FontWeight;
  _measure?: (c: string, variant: number) => number;
}

const fontKey = (font: string, fontSize: number, weight: FontWeight, weightBold: FontWeight) => JSON.stringify([font, fontSize, weight, weightBold]);

// The cache classes whose measuring asks shared caches first (each taught once), with the sets of
// shared caches they ask.
const taught = new WeakMap<WidthCacheClass, Set<SharedWidths>>();

interface DomRendererInternals {
  _widthCache?: WidthCache;
}

function domRenderer(term: Terminal): DomRendererInternals | undefined {
  const core = (term as unknown as { _core?: { _renderService?: { _renderer?: { value?: DomRendererInternals } } } })._core;
  return core?._renderService?._renderer?.value;
}

interface Shared {
  cache: WidthCache;
  host: HTMLElement;
  users: number;
}

/** One width cache per font for the page's terminals; each is released when its last terminal goes. */
export class SharedWidths {
  private readonly byFont = new Map<string, Shared>();

  constructor(private readonly document: Document = globalThis.document) {}

  /** Fonts measured now (for tests and the bench). */
  get fonts(): number {
    return this.byFont.size;
  }

  /**
   * Makes the terminal's current DOM renderer measure through the shared caches; call again after
   * the renderer is replaced. False when the terminal has no DOM renderer this can reach.
   */
  share(term: Terminal): boolean {
    const renderer = domRenderer(term);
    const own = renderer?._widthCache;
    if (!renderer || !own || typeof own.get !== "function" || typeof own.setFont !== "function") return false;
    if (own instanceof FontUser) return true;
    const make = own.constructor as WidthCacheClass;
    this.teach(make);
    // The renderer set the font on its own cache already; the shared one is chosen from the terminal's options.
    const user = new FontUser(this, make);
    const { fontFamily, fontSize, fontWeight, fontWeightBold } = term.options;
    user.setFont(fontFamily ?? "monospace", fontSize ?? 13, fontWeight ?? "normal", fontWeightBold ?? "bold");
    own.dispose();
    renderer._widthCache = user;
    return true;
  }

  /** The shared cache measuring the font a cache of the emulator's class is set to, if one is open. */
  private sharedFor(cache: OwnCache): WidthCache | undefined {
    if (cache._font === undefined || cache._fontSize === undefined) return undefined;
    return this.byFont.get(fontKey(cache._font, cache._fontSize, cache._weight ?? "normal", cache._weightBold ?? "bold"))?.cache;
  }

  /** Makes the class's caches take a width the shared cache of their font has, or measures it there, instead of laying out the page themselves. */
  private teach(make: WidthCacheClass): void {
    const known = taught.get(make);
    if (known) {
      known.add(this);
      return;
    }
    const prototype = make.prototype as OwnCache;
    const measure = prototype._measure;
    if (typeof measure !== "function") return;
    const askers = new Set<SharedWidths>([this]);
    taught.set(make, askers);
    prototype._measure = function (this: OwnCache, c: string, variant: number): number {
      for (const widths of askers) {
        const shared = widths.sharedFor(this);
        // A shared cache measures for itself.
        if (shared && shared !== (this as unknown)) return shared.get(c, (variant & 1) !== 0, (variant & 2) !== 0);
      }
      return measure.call(this, c, variant);
    };
  }

  /** @internal */
  take(key: string, make: WidthCacheClass, font: [string, number, FontWeight, FontWeight]): WidthCache {
    let shared = this.byFont.get(key);
    if (!shared) {
      const host = this.document.createElement("div");
      host.setAttribute("aria-hidden", "true");
      host.style.cssText = "position:absolute;top:0;left:0;width:0;height:0;overflow:hidden;visibility:hidden;pointer-events:none";
      this.document.body.append(host);
      const cache = new make(this.document, host);
      cache.setFont(...font);
      shared = { cache, host, users: 0 };
      this.byFont.set(key, shared);
    }
    shared.users += 1;
    return shared.cache;
  }

  /** @internal */
  give(key: string): void {
    const shared = this.byFont.get(key);
    if (!shared) return;
    shared.users -= 1;
    if (shared.users > 0) return;
    this.byFont.delete(key);
    shared.cache.dispose();
    shared.host.remove();
  }
}

/** What one terminal's renderer holds in place of its own cache: the shared cache of its font. */
class FontUser implements WidthCache {
  private key: string | null = null;
  private cache: WidthCache | null = null;

  constructor(
    private readonly widths: SharedWidths,
    private readonly make: WidthCacheClass,
  ) {}

  setFont(font: string, fontSize: number, weight: FontWeight, weightBold: FontWeight): void {
    const key = fontKey(font, fontSize, weight, weightBold);
    if (key === this.key) return;
    const previous = this.key;
    this.cache = this.widths.take(key, this.make, [font, fontSize, weight, weightBold]);
    this.key = key;
    if (previous !== null) this.widths.give(previous);
  }

  get(c: string, bold: boolean | number, italic: boolean | number): number {
    return this.cache?.get(c, bold, italic) ?? 0;
  }

  /** The renderer clears on a change of pixel ratio or cell size, which every terminal of the font sees. */
  clear(): void {
    this.cache?.clear();
  }

  dispose(): void {
    if (this.key !== null) this.widths.give(this.key);
    this.key = null;
    this.cache = null;
  }
}

export const terminalWidths = new SharedWidths();
