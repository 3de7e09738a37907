import { memo, useMemo } from "react";
import { notify } from "./notify";
import { parseMarkdown } from "../chat/markdown";
import { markdownElements, type MarkdownLook } from "./markdownElements";

// Agent text as elements: all of the agent's text reaches the page as text nodes. A link is only
// copied, never followed, since the agent chose it.

function copyLink(href: string): void {
  void navigator.clipboard?.writeText(href).then(
    () => notify("info", `Link copied: ${href}`),
    () => undefined,
  );
}

const AGENT_LOOK: MarkdownLook = {
  heading: (level) => (level <= 2 ? "h3" : level === 3 ? "h4" : "h5"),
  link: (href, children, key) => (
    <a key={key} role="link" tabIndex={0} title={`${href}\nClick to copy the link`} onClick={() => copyLink(href)} onKeyDown={(e) => e.key === "Enter" && copyLink(href)}>
      {children}
    </a>
  ),
  code: (node, key) => (
    <div key={key} className="zv-chat-code">
      <div className="zv-chat-code-head">
        <span>{node.lang}</span>
        <button type="button" className="zv-chat-link-btn" onClick={() => void navigator.clipboard?.writeText(node.text)}>Copy code</button>
      </div>
      <pre>{node.text}</pre>
    </div>
  ),
};

export const Markdown = memo(function Markdown({ text, streaming = false }: { text: string; streaming?: boolean }) {
  const elements = useMemo(() => markdownElements(parseMarkdown(text), AGENT_LOOK), [text]);
  return (
    <div className="zv-chat-md">
      {elements}
      {streaming && <span className="zv-chat-caret" aria-hidden="true" />}
    </div>
  );
});
