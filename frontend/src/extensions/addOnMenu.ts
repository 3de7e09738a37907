import { quickLaunch } from "../services/agentLauncher";
import { runInstallCommand } from "../services/installCommand";
import { openSettingsFiltered } from "../services/viewActions";
import { api } from "../ipc/api";
import { setDisabled } from "../settings/prefs";
import { set as setSetting, setting } from "../settings/useSettings";
import { THEMES } from "../theme/themes";
import { copyText } from "../ui/clipboard";
import type { MenuItem } from "../ui/contextMenu";
import { choose } from "../ui/dialogs";
import type { AddOn } from "./addOn";
import { canRestart, languageServerAddOns, restartServer, showServerOutput } from "./languageServers";
import { themeMenuItems } from "./themeActions";
import { install, uninstall, vsixStore } from "../services/extensions/vsixStore";

// The menu of an add-on row and of its details page.

const OPEN_VSX_SITE = "https://open-vsx.org";

export function openVsxPage(extId: string): string {
  const dot = extId.indexOf(".");
  const [namespace, name] = dot < 0 ? [extId, ""] : [extId.slice(0, dot), extId.slice(dot + 1)];
  return `${OPEN_VSX_SITE}/extension/${encodeURIComponent(namespace)}/${encodeURIComponent(name)}`;
}

export function openExternal(url: string): void {
  void api.workspace.shellOpenExternal({ url });
}

/** A tool that is not installed: run its command in a terminal, or show how to install it. */
export async function installTool(addOn: AddOn): Promise<void> {
  if (addOn.installCommand) {
    await runInstallCommand(addOn.name, addOn.installCommand, "When it has finished, click Refresh in Extensions.");
    return;
  }
  const hint = addOn.installHint ?? "No install instructions";
  const copy = await choose(`Install ${addOn.name}`, `${hint}. When it is installed, click Refresh in Extensions.`, [
    { label: "Cancel", value: "cancel" },
    { label: "Copy Instructions", value: "copy", primary: true },
  ]);
  if (copy === "copy") await copyText(hint, "Install instructions");
}

function extensionMenu(addOn: AddOn, disabled: boolean): MenuItem[] {
  const extId = addOn.extId ?? addOn.id;
  const tail: MenuItem[] = [
    { label: "Copy Extension ID", run: () => void copyText(extId, "Extension ID") },
    { label: "Show on Open VSX", run: () => openExternal(openVsxPage(extId)) },
  ];
  if (!addOn.installed) {
    return [...(addOn.market ? [{ label: "Install", run: () => void install(extId) }, "separator" as const] : []), ...tail];
  }
  const update = vsixStore.get().updates.find((u) => u.id.toLowerCase() === extId.toLowerCase());
  return [
    ...(update ? [{ label: `Update to ${update.latest}`, run: () => void install(extId) }, "separator" as const] : []),
    { label: disabled ? "Enable" : "Disable", run: () => void setDisabled(addOn.id, !disabled) },
    { label: "Uninstall", run: () => void uninstall(extId) },
    "separator",
    ...(disabled ? [] : themeMenuItems(extId)),
    ...tail,
  ];
}

function themeAddOnMenu(): MenuItem[] {
  const current = setting<string>("workbench.colorTheme") === "" ? setting<string>("workbench.theme") : null;
  return THEMES.map((theme) => ({
    label: `Set Color Theme: ${theme.label}${theme.id === current ? " (current)" : ""}`,
    disabled: theme.id === current,
    run: () => {
      void setSetting("user", "workbench.colorTheme", "");
      void setSetting("user", "workbench.theme", theme.id);
    },
  }));
}

function toolMenu(addOn: AddOn, disabled: boolean): MenuItem[] {
  if (!addOn.installed) {
    if (!addOn.installHint) return [{ label: "No install instructions", disabled: true }];
    const command = addOn.installCommand;
    return [
      command ? { label: "Install…", run: () => void installTool(addOn) } : { label: "Copy Install Instructions", run: () => void copyText(addOn.installHint ?? "", "Install instructions") },
      ...(command ? [{ label: "Copy Install Command", run: () => void copyText(command, "Install command") }] : []),
    ];
  }
  const agentId = addOn.agentId;
  const agentItems: MenuItem[] = agentId
    ? [
        { label: `New ${addOn.name} Agent`, disabled, run: () => void quickLaunch({ id: agentId, name: addOn.name }) },
        { label: "Agent Settings", run: () => openSettingsFiltered("agents.") },
        "separator",
      ]
    : [];
  const serverId = addOn.serverId;
  const live = serverId ? languageServerAddOns.get().live[serverId] : undefined;
  const serverItems: MenuItem[] = serverId
    ? [
        { label: "Restart Language Server", disabled: !canRestart(live, disabled), run: () => restartServer(serverId) },
        { label: "Show Output", disabled: !live?.hasOutput, run: () => showServerOutput(serverId) },
        { label: "Language Server Settings", run: () => openSettingsFiltered("lsp.") },
        "separator",
      ]
    : [];
  return [
    { label: disabled ? "Enable" : "Disable", run: () => void setDisabled(addOn.id, !disabled) },
    "separator",
    ...agentItems,
    ...serverItems,
    { label: "Copy Path", disabled: !addOn.path, run: () => void copyText(addOn.path ?? "", "Path") },
  ];
}

export function addOnMenu(addOn: AddOn, disabled: boolean): MenuItem[] {
  if (addOn.kind === "extension") return extensionMenu(addOn, disabled);
  if (addOn.kind === "theme") return themeAddOnMenu();
  return toolMenu(addOn, disabled);
}
