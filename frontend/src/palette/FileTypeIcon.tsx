import { File, FileCode, FileImage, FileJson, FileText, type LucideIcon } from "lucide-react";

// The icon of a file's type in the palette's file rows, by its extension.

const BY_EXTENSION: Record<string, LucideIcon> = {};
for (const ext of ["ts", "tsx", "js", "jsx", "mjs", "cjs", "c", "h", "cc", "cpp", "hpp", "rs", "go", "py", "rb", "java", "kt", "cs", "php", "sh", "css", "scss", "html", "vue", "svelte", "sql", "toml", "yaml", "yml", "xml"]) BY_EXTENSION[ext] = FileCode;
for (const ext of ["json", "jsonc"]) BY_EXTENSION[ext] = FileJson;
for (const ext of ["md", "txt", "rst", "log", "csv"]) BY_EXTENSION[ext] = FileText;
for (const ext of ["png", "jpg", "jpeg", "gif", "webp", "svg", "ico", "bmp"]) BY_EXTENSION[ext] = FileImage;

export function fileTypeIcon(name: string): LucideIcon {
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? BY_EXTENSION[name.slice(dot + 1).toLowerCase()] : undefined) ?? File;
}

export function FileTypeIcon({ name }: { name: string }) {
  const Icon = fileTypeIcon(name);
  return <Icon size={14} className="zv-palette-icon" aria-hidden="true" />;
}
