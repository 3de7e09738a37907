import { once } from "../base/once";
import { registerExtensionDetails, registerExtensionsActions, registerExtensionsSection, sectionRowsChanged } from "../services/extensions/sections";
import { ExtensionDetailsPane } from "./ExtensionDetails";
import { InstalledSection, installedMatches, OpenVsxSection, openVsxMatches, ToolsNotInstalledSection, toolsMatch } from "./ListSections";
import { MarketplaceActions } from "./ViewActions";
import { ServerDetailsPane } from "./ServerDetails";
import { ToolDetailsPane } from "./ToolDetails";
import { VscodeSection } from "./VscodeSection";
import { languageServerAddOns } from "./languageServers";
import { vsixStore } from "../services/extensions/vsixStore";
import "./extensions.css";

// The marketplace's sections of the Extensions view, in their order around the tool servers (20)
// and the plugins and skills (30 and 40), and the details of "ext:" add-ons.

export const installMarketplace = once((): void => {
  registerExtensionsSection({ id: "installed", order: 10, component: InstalledSection, matches: installedMatches });
  registerExtensionsSection({ id: "openvsx", order: 50, component: OpenVsxSection, matches: openVsxMatches });
  // Shown only while the search is empty, when the frame does not ask.
  registerExtensionsSection({ id: "vscode", order: 60, component: VscodeSection, matches: () => false });
  registerExtensionsSection({ id: "tools", order: 70, component: ToolsNotInstalledSection, matches: toolsMatch });
  registerExtensionDetails("ext:", ExtensionDetailsPane);
  registerExtensionDetails("agent:", ToolDetailsPane);
  registerExtensionDetails("theme:", ToolDetailsPane);
  registerExtensionDetails("lsp:", ServerDetailsPane);
  registerExtensionsActions("marketplace", MarketplaceActions);
  // Which sections a search shows follows installs and uninstalls, and the servers' list.
  vsixStore.subscribe(sectionRowsChanged);
  languageServerAddOns.subscribe(sectionRowsChanged);
});

/** What installed extensions contribute, applied from the shell's start until it ends. */
export { startExtensionContributions } from "./contributions";
