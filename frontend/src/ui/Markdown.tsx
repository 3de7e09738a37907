import { memo, useMemo, type ReactNode } from "react";
import { notify } from "./notify";
import { parseMarkdown, type Block, type Inline } from "../chat/markdown";

// Agent text as elements: all of the agent's text reaches the page as text nodes.

function copyLink(href: string): void {
  void navigator.clipboard?.writeText(href).then(
    () => notify("info", `Link copied: ${href}`),
    () => undefined,
  );
}

function inlines(nodes: Inline[]): ReactNode[] {
  return nodes.map((node, i) => {
    switch (node.t) {
      case "text": return node.text;
      case "code": return <code key={i}>{node.text}</code>;
      case "strong": return <strong key={i}>{inlines(node.children)}</strong>;
      case "em": return <em key={i}>{inlines(node.children)}</em>;
      case "strike": return <s key={i}>{inlines(node.children)}</s>;
      case "link":
        return (
          <a key={i} role="link" tabIndex={0} title={`${node.href}\nClick to copy the link`} onClick={() => copyLink(node.href)} onKeyDown={(e) => e.key === "Enter" && copyLink(node.href)}>
            {inlines(node.children)}
          </a>
        );
    }
  });
}

function block(node: Block, key: number): ReactNode {
  switch (node.t) {
    case "p": return <p key={key}>{inlines(node.children)}</p>;
    case "h": {
      const Tag = node.level <= 2 ? "h3" : node.level === 3 ? "h4" : "h5";
      return <Tag key={key}>{inlines(node.children)}</Tag>;
    }
    case "code":
      return (
        <div key={key} className="zv-chat-code">
          <div className="zv-chat-code-head">
            <span>{node.lang}</span>
            <button type="button" className="zv-chat-link-btn" onClick={() => void navigator.clipboard?.writeText(node.text)}>Copy code</button>
          </div>
          <pre>{node.text}</pre>
        </div>
      );
    case "list": {
      const items = node.items.map((item, i) => <li key={i}>{inlines(item)}</li>);
      return node.ordered ? <ol key={key}>{items}</ol> : <ul key={key}>{items}</ul>;
    }
    case "quote": return <blockquote key={key}>{inlines(node.children)}</blockquote>;
    case "rule": return <hr key={key} />;
  }
}

export const Markdown = memo(function Markdown({ text, streaming = false }: { text: string; streaming?: boolean }) {
  const blocks = useMemo(() => parseMarkdown(text), [text]);
  return (
    <div className="zv-chat-md">
      {blocks.map(block)}
      {streaming && <span className="zv-chat-caret" aria-hidden="true" />}
    </div>
  );
});
