// Token classes carry a TextMate token's colour and style into the code editor: "tm.f<index>",
// then ".s<style>" when styled, then ".comment", ".string" or ".regex" for those token types.

const FOREGROUND_SHIFT = 15;
const FOREGROUND_MASK = 0x1ff << FOREGROUND_SHIFT;
const FONT_STYLE_SHIFT = 11;
const FONT_STYLE_MASK = 0xf << FONT_STYLE_SHIFT;
const TOKEN_TYPE_SHIFT = 8;
const TOKEN_TYPE_MASK = 0x3 << TOKEN_TYPE_SHIFT;
const TYPE_SUFFIX = ["", ".comment", ".string", ".regex"];

const cache = new Map<number, string>();

export function tokenClass(metadata: number): string {
  const key = (metadata & (FOREGROUND_MASK | FONT_STYLE_MASK | TOKEN_TYPE_MASK)) >>> 0;
  let cls = cache.get(key);
  if (cls === undefined) {
    const fg = (key & FOREGROUND_MASK) >>> FOREGROUND_SHIFT;
    const style = (key & FONT_STYLE_MASK) >>> FONT_STYLE_SHIFT;
    const type = (key & TOKEN_TYPE_MASK) >>> TOKEN_TYPE_SHIFT;
    cls = `tm.f${fg}${style !== 0 ? `.s${style}` : ""}${TYPE_SUFFIX[type]}`;
    cache.set(key, cls);
  }
  return cls;
}

/** The editor rules "tm.f<i>" and "tm.f<i>.s<s>" for every valid colour of the registry's colour map. */
export function colorMapRules(colorMap: readonly string[]): { token: string; foreground: string; fontStyle?: string }[] {
  const rules: { token: string; foreground: string; fontStyle?: string }[] = [];
  for (let i = 1; i < colorMap.length; i++) {
    const hex = /^#([0-9a-fA-F]{6})(?:[0-9a-fA-F]{2})?$/.exec(colorMap[i] ?? "");
    if (!hex) continue;
    const foreground = hex[1].toUpperCase();
    rules.push({ token: `tm.f${i}`, foreground });
    for (let s = 1; s <= 15; s++) {
      const styles = [s & 1 && "italic", s & 2 && "bold", s & 4 && "underline", s & 8 && "strikethrough"].filter(Boolean).join(" ");
      rules.push({ token: `tm.f${i}.s${s}`, foreground, fontStyle: styles });
    }
  }
  return rules;
}
