import type { LanguageConfiguration } from "../editor/contributions";

// A contributed language-configuration.json turned into the editor's language configuration.
// What does not fit is dropped and named in `problems`: a pattern that does not compile, a pair
// that is not two texts. The rest of the configuration still applies.

export interface ConvertedConfiguration {
  configuration: LanguageConfiguration;
  problems: string[];
}

type Pair = [string, string];
type AutoClosingPair = { open: string; close: string; notIn?: string[] };

const isText = (v: unknown): v is string => typeof v === "string";
const isPair = (v: unknown): v is Pair => Array.isArray(v) && v.length === 2 && v.every(isText);
const asObject = (v: unknown): Record<string, unknown> | null => (typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

// The editor's IndentAction: None, Indent, IndentOutdent, Outdent.
const INDENT_ACTIONS: Record<string, number> = { none: 0, indent: 1, indentOutdent: 2, outdent: 3 };

export function convertLanguageConfiguration(json: unknown): ConvertedConfiguration {
  const problems: string[] = [];
  const configuration: LanguageConfiguration = {};
  const source = asObject(json);
  if (!source) return { configuration, problems: ["it is not a JSON object"] };

  /** A pattern is a text or { pattern, flags }; one that does not compile is dropped and named. */
  const pattern = (value: unknown, where: string): RegExp | undefined => {
    if (value === undefined || value === null) return undefined;
    const obj = asObject(value);
    const text = isText(value) ? value : obj && isText(obj.pattern) ? obj.pattern : null;
    const flags = obj && isText(obj.flags) ? obj.flags : undefined;
    if (text === null) {
      problems.push(`${where} is not a pattern`);
      return undefined;
    }
    try {
      return new RegExp(text, flags);
    } catch (error) {
      problems.push(`${where} is not a valid regular expression (${error instanceof Error ? error.message : String(error)})`);
      return undefined;
    }
  };

  const comments = asObject(source.comments);
  if (comments) {
    configuration.comments = {
      ...(isText(comments.lineComment) ? { lineComment: comments.lineComment } : {}),
      ...(isPair(comments.blockComment) ? { blockComment: comments.blockComment } : {}),
    };
  }

  if (Array.isArray(source.brackets)) {
    configuration.brackets = source.brackets.filter(isPair);
    if (configuration.brackets.length < source.brackets.length) problems.push("brackets: entries that are not two texts were left out");
  }

  const pairs = (key: "autoClosingPairs" | "surroundingPairs"): AutoClosingPair[] | undefined => {
    const list = source[key];
    if (!Array.isArray(list)) return undefined;
    const out: AutoClosingPair[] = [];
    for (const entry of list) {
      if (isPair(entry)) out.push({ open: entry[0], close: entry[1] });
      else {
        const obj = asObject(entry);
        if (obj && isText(obj.open) && isText(obj.close)) {
          const notIn = Array.isArray(obj.notIn) ? obj.notIn.filter(isText) : undefined;
          out.push({ open: obj.open, close: obj.close, ...(key === "autoClosingPairs" && notIn ? { notIn } : {}) });
        }
      }
    }
    if (out.length < list.length) problems.push(`${key}: entries that are not pairs of texts were left out`);
    return out;
  };
  const autoClosing = pairs("autoClosingPairs");
  if (autoClosing) configuration.autoClosingPairs = autoClosing;
  const surrounding = pairs("surroundingPairs");
  if (surrounding) configuration.surroundingPairs = surrounding;

  const folding = asObject(source.folding);
  if (folding) {
    const markers = asObject(folding.markers);
    const start = markers ? pattern(markers.start, "folding.markers.start") : undefined;
    const end = markers ? pattern(markers.end, "folding.markers.end") : undefined;
    configuration.folding = {
      ...(typeof folding.offSide === "boolean" ? { offSide: folding.offSide } : {}),
      ...(start && end ? { markers: { start, end } } : {}),
    };
  }

  const wordPattern = pattern(source.wordPattern, "wordPattern");
  if (wordPattern) configuration.wordPattern = wordPattern;

  const indentation = asObject(source.indentationRules);
  if (indentation) {
    const increase = pattern(indentation.increaseIndentPattern, "indentationRules.increaseIndentPattern");
    const decrease = pattern(indentation.decreaseIndentPattern, "indentationRules.decreaseIndentPattern");
    const nextLine = pattern(indentation.indentNextLinePattern, "indentationRules.indentNextLinePattern");
    const unIndented = pattern(indentation.unIndentedLinePattern, "indentationRules.unIndentedLinePattern");
    if (increase && decrease) {
      configuration.indentationRules = {
        increaseIndentPattern: increase,
        decreaseIndentPattern: decrease,
        ...(nextLine ? { indentNextLinePattern: nextLine } : {}),
        ...(unIndented ? { unIndentedLinePattern: unIndented } : {}),
      };
    }
  }

  if (Array.isArray(source.onEnterRules)) {
    configuration.onEnterRules = [];
    source.onEnterRules.forEach((raw, i) => {
      const rule = asObject(raw);
      const beforeText = rule ? pattern(rule.beforeText, `onEnterRules[${i}].beforeText`) : undefined;
      if (!rule || !beforeText) return;
      const action = asObject(rule.action) ?? {};
      const afterText = pattern(rule.afterText, `onEnterRules[${i}].afterText`);
      const previousLineText = pattern(rule.previousLineText, `onEnterRules[${i}].previousLineText`);
      configuration.onEnterRules!.push({
        beforeText,
        ...(afterText ? { afterText } : {}),
        ...(previousLineText ? { previousLineText } : {}),
        action: {
          indentAction: isText(action.indent) && Object.hasOwn(INDENT_ACTIONS, action.indent) ? INDENT_ACTIONS[action.indent] : INDENT_ACTIONS.none,
          ...(isText(action.appendText) ? { appendText: action.appendText } : {}),
          ...(typeof action.removeText === "number" ? { removeText: action.removeText } : {}),
        },
      });
    });
  }

  return { configuration, problems };
}
