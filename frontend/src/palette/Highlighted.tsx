// A label with its matched characters emphasised.
export function Highlighted({ text, positions }: { text: string; positions: number[] }) {
  if (positions.length === 0) return <>{text}</>;
  const marked = new Set(positions);
  const parts: { text: string; hit: boolean }[] = [];
  for (let i = 0; i < text.length; i++) {
    const hit = marked.has(i);
    const last = parts[parts.length - 1];
    if (last && last.hit === hit) last.text += text[i];
    else parts.push({ text: text[i], hit });
  }
  return <>{parts.map((p, i) => (p.hit ? <mark key={i} className="zv-match">{p.text}</mark> : <span key={i}>{p.text}</span>))}</>;
}
