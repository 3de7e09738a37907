import { commands } from "../commands/registry";
import { useHostState } from "../services/extensions/hostState";
import { IconText } from "../ui/Codicon";
import { runItemCommand } from "./install";
import { orderedItems, useExtensionItems, type WireStatusItem } from "./statusItems";

// The status bar items extensions show, and a warning item while the host cannot run.

function tooltipOf(item: WireStatusItem): string | undefined {
  if (typeof item.tooltip === "string") return item.tooltip;
  const value = (item.tooltip as { value?: unknown } | undefined)?.value;
  return typeof value === "string" ? value : item.name;
}

export function ExtensionStatusItems() {
  const items = useExtensionItems((s) => s.status);
  const host = useHostState((s) => (s.state === "no-node" || s.state === "failed" || s.state === "crashed" ? s.message : null));
  return (
    <>
      {orderedItems(items).map(([id, item]) => {
        const command = item.command?.id;
        return (
          <button key={id} type="button" className="zv-status-item" data-status={`ext:${id}`} title={tooltipOf(item)} disabled={!command}
            onClick={() => runItemCommand(item.command)}>
            <IconText text={(item.text ?? "").trim()} />
          </button>
        );
      })}
      {host && (
        <button type="button" className="zv-status-item" data-status="exthost" title={host} onClick={() => void commands.runById("zuvo.exthost.showLog")}>
          Extension host: {host}
        </button>
      )}
    </>
  );
}
