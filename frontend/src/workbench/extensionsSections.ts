import { McpServersSection, serverMatches } from "../mcp/McpServersSection";
import { mcpStore } from "../mcp/mcpStore";
import { once } from "../base/once";
import { registerExtensionsSection } from "../services/extensions/sections";
import { installExtensionsView } from "../views/extensions/install";
import { installMarketplace } from "../extensions/install";
import { handLanguageServersToExtensions } from "./languageServerAddOns";

// The Extensions view and the sections the workbench itself contributes to it.

export const installExtensions = once((): void => {
  installExtensionsView();
  installMarketplace();
  handLanguageServersToExtensions();
  registerExtensionsSection({
    id: "mcp",
    order: 20,
    component: McpServersSection,
    matches: (search) => mcpStore.get().servers.some((server) => serverMatches(server, search)),
  });
});
