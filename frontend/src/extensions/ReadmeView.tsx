import { useMemo } from "react";
import { parseMarkdown } from "../chat/markdown";
import { markdownElements, type MarkdownLook } from "../ui/markdownElements";
import { openExternal } from "./addOnMenu";
import { sanitizeReadme } from "./readme";

// A README or changelog as elements made of text nodes; web links open in the system browser.

const README_LOOK: MarkdownLook = {
  heading: (level) => (level <= 1 ? "h2" : level === 2 ? "h3" : "h4"),
  link: (href, children, key) => (
    <a key={key} title={href} role="link" tabIndex={0} onClick={() => /^https?:\/\//i.test(href) && openExternal(href)}>
      {children}
    </a>
  ),
  code: (node, key) => <pre key={key}>{node.text}</pre>,
};

export function ReadmeView({ text }: { text: string }) {
  const elements = useMemo(() => markdownElements(parseMarkdown(sanitizeReadme(text)), README_LOOK), [text]);
  return <div className="zv-ext-readme">{elements}</div>;
}
