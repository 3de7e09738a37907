import { Folder, FolderOpen } from "lucide-react";
import { fileIcon, themedFileIcon, useFileIconVersion } from "./fileIcon";

// A file's or folder's icon wherever names are listed: the installed icon theme's when it has one,
// else the built-in icon of its type.

export function FileIcon({ name, folder = false, expanded = false, size = 14, className }: { name: string; folder?: boolean; expanded?: boolean; size?: number; className?: string }) {
  useFileIconVersion();
  const themed = themedFileIcon(name, folder ? "folder" : "file", expanded, size);
  if (themed !== null) return <>{themed}</>;
  const Icon = folder ? (expanded ? FolderOpen : Folder) : fileIcon(name);
  return <Icon size={size} className={className} aria-hidden="true" />;
}
