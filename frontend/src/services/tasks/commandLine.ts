import type { ShellWord } from "./task";

// The one line a shell task hands its shell: the shell kind comes from the program's file name,
// and each word is quoted in that shell's own way only when it needs it.

export type ShellKind = "powershell" | "cmd" | "posix";

export function shellKindOf(program: string): ShellKind {
  const name = program.slice(program.lastIndexOf("/") + 1);
  if (name === "pwsh" || name === "powershell") return "powershell";
  if (name === "cmd" || name === "cmd.exe") return "cmd";
  return "posix";
}

const SPECIAL: Record<ShellKind, string> = {
  cmd: "&|<>()^\"",
  powershell: "'\"`$&|<>(){};,@#",
  posix: "'\"`$&|<>(){};\\*?!#~",
};

const ESCAPE_CHAR: Record<ShellKind, string> = { powershell: "`", cmd: "^", posix: "\\" };

export function needsQuoting(value: string, kind: ShellKind): boolean {
  if (value === "") return true;
  for (const c of value) if (/\s/.test(c) || SPECIAL[kind].includes(c)) return true;
  return false;
}

function doubleQuoted(value: string, kind: ShellKind): string {
  const inner = kind === "powershell" ? '`"' : kind === "cmd" ? '""' : '\\"';
  return `"${value.replaceAll('"', inner)}"`;
}

function quote(word: ShellWord, kind: ShellKind): { text: string; quoted: boolean } {
  const value = typeof word === "string" ? word : word.value;
  if (!needsQuoting(value, kind)) return { text: value, quoted: false };
  const quoting = typeof word === "string" ? "strong" : word.quoting;
  if (kind === "cmd" || quoting === "weak") return { text: doubleQuoted(value, kind), quoted: true };
  if (quoting === "escape") {
    let text = "";
    for (const c of value) text += /\s/.test(c) || SPECIAL[kind].includes(c) ? ESCAPE_CHAR[kind] + c : c;
    return { text, quoted: true };
  }
  const inner = kind === "powershell" ? "''" : "'\\''";
  return { text: `'${value.replaceAll("'", inner)}'`, quoted: true };
}

/** The command line: a lone string command is used as written; otherwise the quoted words joined by spaces. */
export function buildCommandLine(kind: ShellKind, command: ShellWord, args: readonly ShellWord[]): string {
  if (typeof command === "string" && args.length === 0) return command;
  const head = quote(command, kind);
  const words = [kind === "powershell" && head.quoted ? `& ${head.text}` : head.text];
  for (const arg of args) words.push(quote(arg, kind).text);
  return words.join(" ");
}

export function defaultShellArgs(kind: ShellKind): string[] {
  return kind === "powershell" ? ["-NoLogo", "-Command"] : kind === "cmd" ? ["/d", "/c"] : ["-c"];
}
