#!/usr/bin/env python3
"""Checks the code against docs/architecture/LAYERS.md.

- Back end: every `#include "dir/file"` in src/<folder>/ names its own folder, a folder its table
  row allows (directly or through the rows of those folders), or a single file the row names.
- Front end: every relative import in frontend/src/<folder>/ obeys the front-end table the same way.
- Both tables are free of cycles, name every folder there is, and go from the ground up: a row uses
  only folders listed above it.
- The front end's typed wrappers (frontend/src/ipc/api.ts) call exactly the back end's command
  table (src/commands/command_table.cpp).
- Code, comments and file names avoid the words of the documents the program was written from.

Usage: check_layers.py [--root DIR]. Prints one line per fault and exits 1 when there is any. On
stderr it reports each table's floors with the chain of folders that sets them and, for every entry
of a row, how many files of the row's folder use it, so that an edge held up by one file stands out.
"""

import argparse
import os
import re
import sys
from dataclasses import dataclass
from pathlib import Path

LAYERS_DOC = Path("docs/architecture/LAYERS.md")
BACK_END_HEADING = "## Back end"
FRONT_END_HEADING = "## Front end"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# import ... from "x"; export ... from "x"; import "x"; import("x"); vi.mock("x")
IMPORT = re.compile(r'(?:\bfrom\s*|\bimport\s*\(?\s*|\bvi\.mock\(\s*)["\'](\.{1,2}/[^"\']+)["\']')
TABLE_ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|(.*)\|\s*$")
ENTRY = re.compile(r"`([^`]+)`")

# The words are spelled with a class so that this file does not hold them whole.
WORDS_ANY_CASE = re.compile(r"\b(?:s[p]ecs?|p[i]eces?)\b", re.I)
WORDS_CAPITALISED = re.compile(r"\bP[a]rts?\b")
WORD_ROOTS = ["src", "tests", "bench", "scripts", "cmake", "frontend/src", "frontend/tests",
              "frontend/e2e", ".ci", "CMakeLists.txt", "frontend/vite.config.ts", "frontend/index.html",
              "exthost/src", "exthost/test"]
CODE_SUFFIXES = {".cpp", ".hpp", ".h", ".c", ".S", ".py", ".sh", ".ts", ".tsx", ".mjs", ".js", ".css",
                 ".html", ".cmake", ".txt", ""}

COMMAND_NAME = re.compile(r'\{"([a-z0-9_]+)",\s*(?:true|false)\}')
WRAPPER_CALL = re.compile(r'\bcall\w*(?:<[^()]*?>)?\(\s*"([a-z0-9_]+)"')


def parse_table(doc, heading):
    """The rows under `heading`: folder -> (folders, files) its last column lets it use directly."""
    rows = {}
    inside = False
    for line in doc.splitlines():
        if line.startswith("## "):
            inside = line.strip() == heading
            continue
        if not inside:
            continue
        match = TABLE_ROW.match(line.strip())
        if not match:
            continue
        folder = match.group(1)
        uses = ENTRY.findall(match.group(2).split("|")[-1])  # the last column
        rows[folder] = ({u for u in uses if "/" not in u}, {u for u in uses if "/" in u})
    return rows


def table_faults(rows, what):
    faults = []
    position = {folder: index for index, folder in enumerate(rows)}
    for folder, (uses, files) in rows.items():
        for used in sorted(uses):
            if position.get(used, -1) > position[folder]:
                faults.append(f"{what} table: `{folder}` uses `{used}`, which is listed below it; "
                              "rows go from the ground up")
        for used in sorted(uses):
            if used not in rows:
                faults.append(f"{what} table: `{folder}` may use `{used}`, which has no row")
        for file in sorted(files):
            if file.split("/")[0] not in rows:
                faults.append(f"{what} table: `{folder}` may use `{file}`, whose folder has no row")
    # Depth-first search for a cycle among the folders.
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for used in sorted(rows.get(folder, (set(), set()))[0]):
            if state.get(used) == "open":
                cycle = path[path.index(used):] + [used]
                faults.append(f"{what} table: cycle {' -> '.join(cycle)}")
            elif used in rows and used not in state:
                visit(used, path + [used])
        state[folder] = "done"

    for folder in sorted(rows):
        if folder not in state:
            visit(folder, [folder])
    return faults


def longest_chain(rows):
    """The longest chain of folders in the table, from the top down (cycles cut); its length is
    the table's floors, the ground counted as floor 1."""
    chains = {}

    def climb(folder, seen):
        if folder in chains:
            return chains[folder]
        below = [climb(u, seen | {folder}) for u in sorted(rows.get(folder, (set(), set()))[0])
                 if u in rows and u not in seen | {folder}]
        chains[folder] = [folder] + max(below, key=len, default=[])
        return chains[folder]

    return max((climb(folder, set()) for folder in rows), key=len, default=[])


def closure(rows):
    """folder -> every folder it may reach through the table, itself included."""
    reach = {}

    def walk(folder, seen):
        if folder in reach:
            return reach[folder]
        seen = seen | {folder}
        out = {folder}
        for used in rows.get(folder, (set(), set()))[0]:
            if used not in seen:
                out |= walk(used, seen)
        reach[folder] = out
        return out

    for folder in rows:
        walk(folder, set())
    return reach


def allowed(rows, reach, folder, target_folder, target_file):
    if target_folder in reach.get(folder, {folder}):
        return True
    return any(target_file in rows[f][1] for f in reach.get(folder, {folder}) if f in rows)


def folders_of(base):
    if not base.is_dir():
        return []
    return sorted(p.name for p in base.iterdir() if p.is_dir() and not p.name.startswith("."))


@dataclass(frozen=True)
class Use:
    """One include or import of another folder: the file and line, its folder, what it names as
    written, and the folder and file (its path below src/) that this resolves to."""

    name: str
    line: int
    folder: str
    spelled: str
    target: str
    target_file: str


def back_end_uses(root, rows):
    src = root / "src"
    uses = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".cpp", ".hpp", ".h"} or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2:
            continue  # the entry point stands above every layer
        folder = relative.parts[0]
        if folder not in rows:
            continue
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            include = match.group(1)
            if "/" not in include:
                continue
            target = include.split("/")[0]
            if target == folder or not (src / target).is_dir():
                continue
            line = text.count("\n", 0, match.start()) + 1
            uses.append(Use(f"src/{relative}", line, folder, include, target, include))
    return uses


def front_end_uses(root, rows):
    src = root / "frontend" / "src"
    uses = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".ts", ".tsx"} or not path.is_file():
            continue
        relative = path.relative_to(src)
        if len(relative.parts) < 2:
            continue  # main.tsx composes everything
        folder = relative.parts[0]
        if folder not in rows:
            continue
        text = path.read_text(errors="replace")
        for match in IMPORT.finditer(text):
            resolved = Path(os.path.normpath(path.parent / match.group(1)))
            try:
                inside = resolved.relative_to(src)
            except ValueError:
                continue
            if len(inside.parts) < 2:
                continue
            target = inside.parts[0]
            if target == folder:
                continue
            line = text.count("\n", 0, match.start()) + 1
            uses.append(Use(f"frontend/src/{relative}", line, folder, match.group(1), target, inside.as_posix()))
    return uses


def layer_faults(root, source, rows, uses, what, verb):
    """The faults of one half's table and of its uses; `source` is the half's folder below the root."""
    faults = table_faults(rows, what)
    for folder in folders_of(root / source):
        if folder not in rows:
            faults.append(f"{source}/{folder}/ has no row in the {what} table of {LAYERS_DOC}")
    reach = closure(rows)
    for use in uses:
        if not allowed(rows, reach, use.folder, use.target, use.target_file):
            faults.append(f"{use.name}:{use.line}: {verb} \"{use.spelled}\", "
                          f"but `{use.folder}` may not use `{use.target}`")
    return faults


def use_report(rows, uses, what):
    """The table's floors and, per row entry, the files of the row's folder that use it directly."""
    chain = longest_chain(rows)
    lines = [f"{what} table: {len(chain)} floors, {len(rows)} folders",
             f"{what} table: longest chain {' -> '.join(chain)}"]
    for folder, (folders, files) in rows.items():
        for entry in sorted(folders) + sorted(files):
            users = sorted({u.name for u in uses if u.folder == folder
                            and (u.target_file == entry if "/" in entry else u.target == entry)})
            shown = f" ({users[0]})" if len(users) == 1 else ""
            lines.append(f"{what} table: `{folder}` -> `{entry}`: {len(users)} "
                         f"file{'' if len(users) == 1 else 's'}{shown}")
    return lines


def wrapper_faults(root):
    table = root / "src" / "commands" / "command_table.cpp"
    api = root / "frontend" / "src" / "ipc" / "api.ts"
    if not table.is_file() or not api.is_file():
        return []
    commands = set(COMMAND_NAME.findall(table.read_text()))
    wrapped = set(WRAPPER_CALL.findall(api.read_text()))
    faults = [f"frontend/src/ipc/api.ts: no typed wrapper for the command `{name}`"
              for name in sorted(commands - wrapped)]
    faults += [f"frontend/src/ipc/api.ts: wraps `{name}`, which is not in the command table"
               for name in sorted(wrapped - commands)]
    return faults


def word_faults(root):
    faults = []

    def check_name(path):
        name = path.relative_to(root).as_posix()
        for part in path.relative_to(root).parts:
            for word in re.split(r"[._\-]", part):
                if WORDS_ANY_CASE.fullmatch(word) or WORDS_CAPITALISED.fullmatch(word):
                    faults.append(f"{name}: the file name holds the word \"{word}\"")

    for entry in WORD_ROOTS:
        base = root / entry
        paths = [base] if base.is_file() else sorted(base.rglob("*")) if base.is_dir() else []
        for path in paths:
            if not path.is_file() or "node_modules" in path.parts or path.suffix not in CODE_SUFFIXES:
                continue
            check_name(path)
            text = path.read_text(errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                found = WORDS_ANY_CASE.search(line) or WORDS_CAPITALISED.search(line)
                if found:
                    faults.append(f"{path.relative_to(root).as_posix()}:{number}: the word \"{found.group(0)}\"")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    options = parser.parse_args()
    root = options.root.resolve()
    doc_path = root / LAYERS_DOC
    if not doc_path.is_file():
        print(f"{LAYERS_DOC} is missing")
        return 1
    doc = doc_path.read_text()
    back = parse_table(doc, BACK_END_HEADING)
    front = parse_table(doc, FRONT_END_HEADING)
    faults = []
    if not back:
        faults.append(f"{LAYERS_DOC}: no back-end table under \"{BACK_END_HEADING}\"")
    if not front and (root / "frontend" / "src").is_dir():
        faults.append(f"{LAYERS_DOC}: no front-end table under \"{FRONT_END_HEADING}\"")
    back_uses = back_end_uses(root, back)
    front_uses = front_end_uses(root, front)
    faults += layer_faults(root, "src", back, back_uses, "back-end", "includes")
    faults += layer_faults(root, "frontend/src", front, front_uses, "front-end", "imports")
    report = use_report(back, back_uses, "back-end") + (use_report(front, front_uses, "front-end") if front else [])
    print("\n".join(report), file=sys.stderr)
    faults += wrapper_faults(root)
    faults += word_faults(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering faults; {LAYERS_DOC} holds the allowed dependencies")
        return 1
    print("layers: every include, import and command wrapper follows the tables")
    return 0


if __name__ == "__main__":
    sys.exit(main())
