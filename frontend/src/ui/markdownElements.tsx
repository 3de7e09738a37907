import type { ReactNode } from "react";
import type { Block, Inline } from "../chat/markdown";

// Parsed markdown as React elements. All text becomes text nodes, so nothing in the
// source can become markup; the caller decides what a link does and how code blocks look.

export interface MarkdownLook {
  heading(level: number): "h2" | "h3" | "h4" | "h5";
  link(href: string, children: ReactNode[], key: number): ReactNode;
  code(node: Extract<Block, { t: "code" }>, key: number): ReactNode;
}

function inlines(nodes: Inline[], look: MarkdownLook): ReactNode[] {
  return nodes.map((node, i) => {
    switch (node.t) {
      case "text": return node.text;
      case "code": return <code key={i}>{node.text}</code>;
      case "strong": return <strong key={i}>{inlines(node.children, look)}</strong>;
      case "em": return <em key={i}>{inlines(node.children, look)}</em>;
      case "strike": return <s key={i}>{inlines(node.children, look)}</s>;
      case "link": return look.link(node.href, inlines(node.children, look), i);
    }
  });
}

function block(node: Block, key: number, look: MarkdownLook): ReactNode {
  switch (node.t) {
    case "p": return <p key={key}>{inlines(node.children, look)}</p>;
    case "h": {
      const Tag = look.heading(node.level);
      return <Tag key={key}>{inlines(node.children, look)}</Tag>;
    }
    case "code": return look.code(node, key);
    case "list": {
      const items = node.items.map((item, i) => <li key={i}>{inlines(item, look)}</li>);
      return node.ordered ? <ol key={key}>{items}</ol> : <ul key={key}>{items}</ul>;
    }
    case "quote": return <blockquote key={key}>{inlines(node.children, look)}</blockquote>;
    case "rule": return <hr key={key} />;
  }
}

export function markdownElements(blocks: Block[], look: MarkdownLook): ReactNode[] {
  return blocks.map((node, key) => block(node, key, look));
}
