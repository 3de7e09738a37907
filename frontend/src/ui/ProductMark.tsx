import { useEffect, useRef } from "react";
import { attachAnimation } from "./animation";

/** The product mark: two polygons drawn in the current colour. */
export function ProductMark({ size, pulse = false, className }: { size: number; pulse?: boolean; className?: string }) {
  const ref = useRef<SVGSVGElement>(null);
  useEffect(() => {
    if (!pulse || !ref.current) return;
    return attachAnimation(ref.current as unknown as HTMLElement, "pulse");
  }, [pulse]);
  return (
    <svg ref={ref} className={className} width={size} height={size} viewBox="0 0 48 48" aria-hidden="true">
      <polygon points="6,8 42,8 30,20 6,20" fill="currentColor" />
      <polygon points="18,28 42,28 42,40 6,40" fill="currentColor" opacity="0.7" />
    </svg>
  );
}
