import type { ThemeId } from "../../theme/themes";

// The token palette of the built-in themes and the TextMate rules that use it.

export type Slot =
  | "text" | "comment" | "string" | "number" | "keyword" | "control" | "operator" | "func" | "type" | "variable" | "constant"
  | "tag" | "attribute" | "regexp" | "escape" | "punctuationTag" | "heading" | "invalid" | "inserted" | "deleted" | "changed"
  | "cssSelector" | "property" | "propertyValue";

const SLOTS: Slot[] = ["text", "comment", "string", "number", "keyword", "control", "operator", "func", "type", "variable", "constant", "tag",
  "attribute", "regexp", "escape", "punctuationTag", "heading", "invalid", "inserted", "deleted", "changed", "cssSelector", "property", "propertyValue"];

const COLUMNS: Record<ThemeId, string> = {
  "zuvo-dark": "D4D4D4 6A9955 CE9178 B5CEA8 569CD6 C586C0 D4D4D4 DCDCAA 4EC9B0 9CDCFE 4FC1FF 569CD6 9CDCFE D16969 D7BA7D 808080 569CD6 F44747 B5CEA8 CE9178 569CD6 D7BA7D 9CDCFE CE9178",
  "zuvo-light": "000000 008000 A31515 098658 0000FF AF00DB 000000 795E26 267F99 001080 0070C1 800000 E50000 811F3F EE0000 800000 800000 CD3131 098658 A31515 0451A5 800000 0451A5 0451A5",
  "zuvo-contrast": "FFFFFF 7CA668 CE9178 B5CEA8 569CD6 C586C0 FFFFFF DCDCAA 4EC9B0 9CDCFE 4FC1FF 569CD6 9CDCFE D16969 D7BA7D 808080 6296BE F44747 B5CEA8 CE9178 569CD6 D7BA7D 9CDCFE CE9178",
};

export function tokenPalette(theme: ThemeId): Record<Slot, string> {
  const values = COLUMNS[theme].split(" ");
  return Object.fromEntries(SLOTS.map((slot, i) => [slot, `#${values[i]}`])) as Record<Slot, string>;
}

type Rule = [scopes: string, slot: Slot | null, fontStyle: string | null];

const RULES: Rule[] = [
  ["meta.embedded, source.groovy.embedded, meta.template.expression", "text", null],
  ["emphasis, markup.italic", null, "italic"],
  ["strong, markup.bold", null, "bold"],
  ["markup.underline", null, "underline"],
  ["markup.strikethrough", null, "strikethrough"],
  ["markup.heading, entity.name.section", "heading", "bold"],
  ["markup.inserted", "inserted", null],
  ["markup.deleted", "deleted", null],
  ["markup.changed", "changed", null],
  ["comment, punctuation.definition.comment", "comment", null],
  ["string, meta.embedded.assembly, string.tag, string.value, markup.inline.raw, meta.preprocessor.string", "string", null],
  ["string.regexp, constant.regexp", "regexp", null],
  ["constant.character.escape, constant.character.format", "escape", null],
  ["constant.numeric, keyword.other.unit, constant.other.color", "number", null],
  ["constant.language, support.constant, variable.other.constant, variable.other.enummember", "constant", null],
  ["storage, storage.type, storage.modifier, keyword, keyword.other, keyword.operator.expression, keyword.operator.new, meta.preprocessor", "keyword", null],
  ["keyword.control, keyword.other.using, keyword.other.directive.using, keyword.other.operator, entity.name.operator, source.cpp keyword.operator.new, keyword.operator.delete", "control", null],
  ["keyword.operator, punctuation.accessor", "operator", null],
  ["entity.name.function, support.function, meta.function-call.generic", "func", null],
  ["entity.name.type, entity.name.class, entity.name.namespace, support.type, support.class, entity.other.inherited-class, storage.type.primitive", "type", null],
  ["variable, variable.parameter, variable.other, meta.definition.variable.name, support.variable", "variable", null],
  ["entity.name.tag, meta.tag.sgml", "tag", null],
  ["punctuation.definition.tag", "punctuationTag", null],
  ["entity.other.attribute-name", "attribute", null],
  ["entity.other.attribute-name.class.css, entity.other.attribute-name.id.css, entity.name.tag.css, meta.selector", "cssSelector", null],
  ["support.type.property-name, meta.object-literal.key", "property", null],
  ["support.constant.property-value, meta.property-value", "propertyValue", null],
  ["invalid, invalid.illegal", "invalid", null],
];

export interface TokenColor {
  scope?: string | string[];
  settings?: { foreground?: string; background?: string; fontStyle?: string };
}

/** The built-in TextMate rules coloured by a theme's palette. */
export function builtinTokenColors(theme: ThemeId): TokenColor[] {
  const palette = tokenPalette(theme);
  return RULES.map(([scopes, slot, fontStyle]) => ({
    scope: scopes.split(",").map((s) => s.trim()),
    settings: { ...(slot ? { foreground: palette[slot] } : {}), ...(fontStyle ? { fontStyle } : {}) },
  }));
}
