// Facts the PDF viewer writes: byte sizes, zoom steps and page lists.

/** "<n> B" under 1 KiB, else one decimal without ".0", whole numbers from 100 on. */
export function formatPdfSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB", "TB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const text = value >= 100 ? String(Math.round(value)) : value.toFixed(1).replace(/\.0$/, "");
  return `${text} ${units[unit]}`;
}

/** The next zoom factor from the current effective scale, in quarters between 0.25 and 4. */
export function zoomStep(scale: number, direction: 1 | -1): number {
  const quarters = direction > 0 ? Math.floor(scale * 4 + 1e-9) + 1 : Math.ceil(scale * 4 - 1e-9) - 1;
  return Math.min(4, Math.max(0.25, quarters / 4));
}

/** The current page: the last page whose top lies at or above the scroll position plus 48 px. */
export function currentPage(tops: readonly number[], scrollTop: number): number {
  let page = 1;
  for (let i = 0; i < tops.length; i++) if (tops[i] <= scrollTop + 48) page = i + 1;
  return page;
}

const MAX_SENT_PAGES = 8;

/**
 * The pages a list such as "2-4, 7" names, in order and without repeats; ranges ("-" or "–") are cut
 * at the last page. A string is the reason the list cannot be used.
 */
export function parsePageList(text: string, pages: number): number[] | string {
  const invalid = `Pages from 1 to ${pages}, as 2-4, 7`;
  const tokens = text.split(/[\s,;]+/).filter(Boolean);
  if (tokens.length === 0) return invalid;
  const chosen = new Set<number>();
  for (const token of tokens) {
    const match = /^(\d+)(?:[-–](\d+))?$/.exec(token);
    if (!match) return invalid;
    const from = Number(match[1]);
    const to = match[2] === undefined ? from : Number(match[2]);
    if (from < 1 || from > pages || to < from) return invalid;
    for (let n = from; n <= Math.min(to, pages); n++) {
      chosen.add(n);
      if (chosen.size > MAX_SENT_PAGES) return "At most 8 pages go with one message";
    }
  }
  return [...chosen];
}
