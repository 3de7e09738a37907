// The review pane's split of a worktree diff into its files.

/** The diff split at its "diff --git " headers: one entry per file, named by its new path. */
export function diffFiles(text: string): { path: string; text: string }[] {
  const parts = text.split(/^(?=diff --git )/m).filter((part) => part.startsWith("diff --git "));
  return parts.map((part) => {
    const plus = /^\+\+\+ b\/(.*)$/m.exec(part);
    const minus = /^--- a\/(.*)$/m.exec(part);
    const header = /^diff --git a\/.* b\/(.*)$/m.exec(part);
    return { path: plus?.[1] ?? minus?.[1] ?? header?.[1] ?? "", text: part };
  });
}
