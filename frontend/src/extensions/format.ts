// Short texts of the registry's figures.

/** 999, 1.2K, 12K, 1.2M, 12M: one decimal below ten of the unit, a trailing ".0" dropped. */
export function downloadsText(count: number): string {
  const scaled = (value: number, unit: string) => {
    const text = value < 10 ? value.toFixed(1).replace(/\.0$/, "") : String(Math.floor(value));
    return `${text}${unit}`;
  };
  if (count >= 1_000_000) return scaled(Math.floor(count / 100_000) / 10, "M");
  if (count >= 1000) return scaled(Math.floor(count / 100) / 10, "K");
  return String(count);
}

export function ratingTitle(rating: number, reviews: number): string {
  return `Rated ${rating.toFixed(1)} out of 5 (${reviews} reviews)`;
}
