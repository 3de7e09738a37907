// Names that come from outside (files, folders, programs' titles) may hold control characters and
// bidirectional formatting marks: a right-to-left override makes "evil\u202Etxt.exe" read as
// "evilexe.txt". Wherever such a name is shown, each of those characters shows as its escape.

const HIDDEN = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

export function visibleText(text: string): string {
  return text.replace(HIDDEN, (c) => `\\u${c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}`);
}
