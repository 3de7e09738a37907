import { openMenuAt } from "../ui/contextMenu";
import { runItemCommand } from "./install";
import { extensionLanguageId } from "../base/languageIds";
import { itemText, languageItemsFor, useExtensionItems } from "./statusItems";

// The language status items of extensions for the editor's language, as one button whose menu
// lists them: a spinner mark while any is busy, else the highest severity's mark.

export function ExtensionLanguageStatus({ language }: { language: string }) {
  const items = useExtensionItems((s) => s.language);
  const shown = languageItemsFor(items, extensionLanguageId(language));
  if (shown.length === 0) return null;
  const busy = shown.some(([, item]) => item.busy === true);
  const severity = Math.max(...shown.map(([, item]) => Number(item.severity ?? 0)));
  const mark = busy ? "⟳" : severity >= 2 ? "⚠︎!" : severity === 1 ? "⚠︎" : "{ }";
  const tooltip = shown.map(([, item]) => [itemText(item), item.detail].filter(Boolean).join(" — ")).join("\n");
  return (
    <button type="button" className="zv-status-item" data-status="ext-language" title={tooltip}
      onClick={(e) => {
        const r = e.currentTarget.getBoundingClientRect();
        openMenuAt(r.left, r.top, shown.map(([, item]) => ({ label: [itemText(item), item.detail].filter(Boolean).join("  "), disabled: !item.command?.id, run: () => runItemCommand(item.command) })));
      }}>
      {mark}
    </button>
  );
}
