import { useMemo, type ReactNode } from "react";
import { parseMarkdown, type Block, type Inline } from "../chat/markdown";
import { openExternal } from "./addOnMenu";
import { sanitizeReadme } from "./readme";

// A README or changelog as elements made of text nodes; links open in the system browser.

function inlines(nodes: Inline[]): ReactNode[] {
  return nodes.map((node, i) => {
    switch (node.t) {
      case "text": return node.text;
      case "code": return <code key={i}>{node.text}</code>;
      case "strong": return <strong key={i}>{inlines(node.children)}</strong>;
      case "em": return <em key={i}>{inlines(node.children)}</em>;
      case "strike": return <s key={i}>{inlines(node.children)}</s>;
      case "link": {
        const web = /^https?:\/\//i.test(node.href);
        return (
          <a key={i} title={node.href} role="link" tabIndex={0} onClick={() => web && openExternal(node.href)}>
            {inlines(node.children)}
          </a>
        );
      }
    }
  });
}

function block(node: Block, key: number): ReactNode {
  switch (node.t) {
    case "p": return <p key={key}>{inlines(node.children)}</p>;
    case "h": {
      const Tag = node.level <= 1 ? "h2" : node.level === 2 ? "h3" : "h4";
      return <Tag key={key}>{inlines(node.children)}</Tag>;
    }
    case "code": return <pre key={key}>{node.text}</pre>;
    case "list": {
      const items = node.items.map((item, i) => <li key={i}>{inlines(item)}</li>);
      return node.ordered ? <ol key={key}>{items}</ol> : <ul key={key}>{items}</ul>;
    }
    case "quote": return <blockquote key={key}>{inlines(node.children)}</blockquote>;
    case "rule": return <hr key={key} />;
  }
}

export function ReadmeView({ text }: { text: string }) {
  const blocks = useMemo(() => parseMarkdown(sanitizeReadme(text)), [text]);
  return <div className="zv-ext-readme">{blocks.map(block)}</div>;
}
