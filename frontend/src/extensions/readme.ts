// A README or changelog made fit for the details page: the HTML its authors embed in Markdown is
// reduced to its text, images dropped. What remains is shown as Markdown made of text nodes only,
// so a tag that survives (a script, say) is shown, never run.

const KEPT_TEXT_TAGS = ["p", "div", "h[1-6]", "a", "span", "picture", "source", "center", "sub", "sup", "details", "summary", "b", "i", "strong", "em", "table", "tr", "td", "th", "tbody", "thead", "kbd", "code"];
const TAG_PATTERN = new RegExp(`</?(?:${KEPT_TEXT_TAGS.join("|")})(?:\\s[^>]*)?/?>`, "gi");

export function sanitizeReadme(text: string): string {
  return text
    .replace(/<!--[\s\S]*?(?:-->|$)/g, "")
    .replace(/\[!\[[^\]]*\]\([^)]*\)\]\([^)]*\)/g, "")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/<img\b[^>]*>/gi, "")
    .replace(/<br\s*\/?>/gi, "\n")
    .replace(TAG_PATTERN, "")
    .replace(/\r\n?/g, "\n")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}
