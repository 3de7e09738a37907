import { Codicon } from "../ui/Codicon";
import { useExtensionImage, type ExtensionIcon } from "./extensionIcons";

// Drawing extensions' icons: theme icons from the workbench's set; images as a mask in the text
// colour (so they follow the theme), or as they are for a tree item's own picture; a failed image
// is an empty square of the icon's size.

function IconImage({ icon, size, plain }: { icon: { light: string; dark: string }; size: number; plain: boolean }) {
  const url = useExtensionImage(icon);
  const box = { width: size, height: size, flex: "none" } as const;
  if (!url) return <span className="zv-ext-icon" style={box} aria-hidden="true" />;
  if (plain) return <img className="zv-ext-icon" src={url} alt="" style={{ ...box, objectFit: "contain" }} />;
  const mask = `url("${url}") center / contain no-repeat`;
  return <span className="zv-ext-icon zv-ext-icon-mask" style={{ ...box, mask, WebkitMask: mask }} aria-hidden="true" />;
}

export function ExtIcon({ icon, size = 16, plain = false, color }: { icon: ExtensionIcon; size?: number; plain?: boolean; color?: string }) {
  if ("codicon" in icon) return <Codicon name={icon.codicon} size={size} color={color} />;
  return <IconImage icon={icon} size={size} plain={plain} />;
}
