// An agent's Markdown answer as text to read aloud: code blocks named rather than read, markup
// dropped, and a long answer cut where a word ends.

const LIMIT = 6000;
const EARLIEST_CUT = 4800;
const CUT_NOTE = "… (the rest is in the conversation)";

const TABLE_RULE = /^\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?$/;
const HORIZONTAL_RULE = /^(?:(?:\*\s*){3,}|(?:-\s*){3,}|(?:_\s*){3,})$/;

function plainLine(line: string): string {
  let text = line.trim();
  if (TABLE_RULE.test(text) || HORIZONTAL_RULE.test(text)) return "";
  text = text
    .replace(/^#{1,6}\s+/, "")
    .replace(/^(?:>\s?)+/, "")
    .replace(/^[-*+]\s+\[[ xX]\]\s+/, "")
    .replace(/^[-*+]\s+/, "");
  if (text.includes("|")) text = text.replace(/^\|/, "").replace(/\|$/, "").split("|").map((cell) => cell.trim()).join(", ");
  return text
    .replace(/(\*\*|__)(.+?)\1/g, "$2")
    .replace(/(^|[^\p{L}\p{N}])[*_](?=\S)(.+?)(?<=\S)[*_](?![\p{L}\p{N}])/gu, "$1$2")
    .replace(/[ \t]+/g, " ")
    .trim();
}

export function speakableText(markdown: string): string {
  const text = markdown
    .replace(/```([^\n]*)(?:\n[\s\S]*?)?(?:```|$)/g, (_block, info: string) => {
      const language = info.trim().split(/\s+/)[0];
      return `\n(${language ? `${language} ` : ""}code block)\n`;
    })
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/`([^`\n]*)`/g, "$1");
  const spoken = text.split("\n").map(plainLine).filter(Boolean).join("\n");
  if (spoken.length <= LIMIT) return spoken;
  const space = spoken.lastIndexOf(" ", LIMIT);
  return spoken.slice(0, space > EARLIEST_CUT ? space : LIMIT) + CUT_NOTE;
}
