import type { ToolResult } from "../ipc/mcpTypes";

// A tool's result as the views show it: texts, images and folded JSON blocks.

export type ResultPart =
  | { kind: "text"; text: string }
  | { kind: "image"; src: string; alt: string }
  | { kind: "json"; label: string; text: string; folded: boolean };

const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);

function pretty(value: unknown): string {
  return JSON.stringify(value, null, 2) ?? String(value);
}

function partOf(item: unknown): ResultPart {
  const entry = item && typeof item === "object" ? (item as Record<string, unknown>) : {};
  const type = typeof entry.type === "string" ? entry.type : null;
  if (type === "text" && typeof entry.text === "string") return { kind: "text", text: entry.text };
  if (type === "image" && typeof entry.data === "string" && typeof entry.mimeType === "string" && IMAGE_TYPES.has(entry.mimeType)) {
    return { kind: "image", src: `data:${entry.mimeType};base64,${entry.data}`, alt: "Image from the tool" };
  }
  if (type === "resource_link") {
    const name = typeof entry.name === "string" && entry.name !== "" ? entry.name : String(entry.uri ?? "");
    return { kind: "json", label: `Link: ${name}`, text: pretty(item), folded: true };
  }
  return { kind: "json", label: type ?? "content", text: pretty(item), folded: true };
}

export function toolResultParts(result: ToolResult | null | undefined): ResultPart[] {
  if (!result) return [];
  const parts = (Array.isArray(result.content) ? result.content : []).map(partOf);
  if (result.structuredContent !== undefined && result.structuredContent !== null) {
    parts.push({ kind: "json", label: "Structured content", text: pretty(result.structuredContent), folded: false });
  }
  return parts;
}

export function toolResultSummary(result: ToolResult | null | undefined, limit = 200): string {
  const words = toolResultParts(result)
    .map((p) => (p.kind === "text" ? p.text : p.kind === "image" ? "[image]" : p.label))
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
  if (words === "") return "(no content)";
  const chars = [...words];
  return chars.length > limit ? `${chars.slice(0, limit - 1).join("")}…` : words;
}
