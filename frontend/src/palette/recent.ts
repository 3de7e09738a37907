// Commands run from the palette, newest first, each id once; kept for the life of the page.

const recent: string[] = [];

export function recentCommands(): readonly string[] {
  return recent;
}

export function noteCommandRun(id: string): void {
  const at = recent.indexOf(id);
  if (at >= 0) recent.splice(at, 1);
  recent.unshift(id);
}
