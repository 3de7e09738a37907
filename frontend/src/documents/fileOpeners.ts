// Other ways to open a file than the text editor, offered by features above this one (extensions'
// custom editors): an opener lists its choices for a path, and one marked default opens the file
// in place of the text editor.

export interface OpenChoice {
  id: string;
  label: string;
  isDefault: boolean;
}

export interface FileOpener {
  choices(path: string): OpenChoice[];
  open(id: string, path: string): void;
}

let opener: FileOpener | null = null;

/** Installs the opener; the answer removes it again. */
export function setFileOpener(next: FileOpener): () => void {
  opener = next;
  return () => {
    if (opener === next) opener = null;
  };
}

export function openChoices(path: string): OpenChoice[] {
  return opener?.choices(path) ?? [];
}

/** Opens the file with its default choice when there is one; false leaves it to the text editor. */
export function openByDefault(path: string): boolean {
  const choice = openChoices(path).find((c) => c.isDefault);
  if (!choice || !opener) return false;
  opener.open(choice.id, path);
  return true;
}

export function openWith(id: string, path: string): void {
  opener?.open(id, path);
}
