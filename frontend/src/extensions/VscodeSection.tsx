import { useEffect } from "react";
import type { RegistryItem } from "../ipc/types";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { marketAddOn, type AddOn } from "./addOn";
import { AddOnRow } from "./AddOnRow";
import { Section } from "./Section";
import { installedExtension, installMany, loadVscodeInfo, useVsix, vsixId } from "../services/extensions/vsixStore";

// "From Your VS Code": the extensions of the user's VS Code not installed here, with Install All.

export const MICROSOFT_ONLY = new Set([
  "ms-vscode.cpptools", "ms-vscode.cpptools-extension-pack", "ms-vscode.cpp-devtools", "ms-python.vscode-pylance",
  "ms-vscode-remote.remote-ssh", "ms-vscode-remote.remote-wsl", "ms-vscode-remote.remote-containers", "ms-vscode.remote-explorer",
  "github.copilot", "github.copilot-chat", "ms-dotnettools.csharp", "ms-dotnettools.csdevkit",
]);

export function notOnOpenVsxNote(id: string): string {
  return MICROSOFT_ONLY.has(id.toLowerCase()) ? "Microsoft licenses it for VS Code only; not on Open VSX" : "Not on Open VSX";
}

function placeholder(id: string, version: string): AddOn {
  const dot = id.indexOf(".");
  return {
    id: vsixId(id), kind: "extension", name: id, publisher: dot < 0 ? id : id.slice(0, dot), description: "", version,
    installed: false, builtIn: false, path: null, installHint: null, installCommand: null, startupMs: null, extId: id, iconUrl: null, categories: [],
  };
}

export async function installAllFromVscode(records: RegistryItem[]): Promise<void> {
  const n = records.length;
  const answer = await choose(
    `Install ${n} extensions from your VS Code?`,
    "ZUVOFORGE downloads them from Open VSX (each checked against the registry's SHA-256) with what they need. Their themes, icons, snippets and languages work at once; their code runs once ZUVOFORGE's extension host is ready.",
    [{ label: "Cancel", value: "cancel" }, { label: "Install All", value: "install", primary: true }],
  );
  if (answer !== "install") return;
  const done = await installMany(records.map((r) => r.id));
  notify(done === n ? "success" : "warning", `Installed ${done} of ${n} extensions.`);
}

export function VscodeSection({ search }: { search: string }) {
  const vscode = useVsix((s) => s.vscode);
  const info = useVsix((s) => s.vscodeInfo);
  const anyBusy = useVsix((s) => Object.keys(s.busy).length > 0);
  useVsix((s) => s.installed);
  useEffect(() => void loadVscodeInfo(), [vscode]);
  const missing = vscode.filter(([id]) => !installedExtension(id));
  if (search.trim() !== "" || missing.length === 0) return null;
  const known = missing.map(([id]) => info[id.toLowerCase()]).filter((r): r is RegistryItem => !!r);
  return (
    <Section
      title="From Your VS Code"
      count={missing.length}
      actions={
        <button type="button" className="zv-btn" title="Install every extension of your VS Code that Open VSX has" disabled={anyBusy || known.length === 0} onClick={() => void installAllFromVscode(known)}>
          Install All
        </button>
      }
    >
      {missing.map(([id, version]) => {
        const record = info[id.toLowerCase()];
        return record ? <AddOnRow key={id} addOn={marketAddOn(record)} /> : <AddOnRow key={id} addOn={placeholder(id, version)} note={record === null ? notOnOpenVsxNote(id) : undefined} />;
      })}
    </Section>
  );
}
