#!/usr/bin/env python3
"""Tests of check_layers.py on small trees made for each case."""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_layers.py"

LAYERS = textwrap.dedent("""\
    # Layers

    ## Back end

    | folder | layer | may use |
    |---|---|---|
    | `common` | ground | — |
    | `db` | services, `not_a_folder` in this column is prose | `common` |
    | `workspace` | subsystem | `db` |
    | `commands` | commands | `workspace`, `app/app_state.hpp` |
    | `app` | top | `commands` |

    ## Front end

    | folder | may import |
    |---|---|
    | `ipc` | — |
    | `ui` | `ipc` |
    | `workbench` | `ui` |
    """)

TABLE = '{"alpha_get", false},\n{"beta_set", true},\n'
API = 'call<string>("alpha_get", a);\ncall<void>("beta_set", b);\n'


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        self.write("docs/architecture/LAYERS.md", LAYERS)
        self.write("src/common/text.hpp", "#pragma once\n")
        self.write("src/db/sqlite.hpp", '#include "common/text.hpp"\n')
        self.write("src/workspace/roots.cpp", '#include "workspace/roots.hpp"\n#include "common/text.hpp"\n')
        self.write("src/commands/context.hpp", '#include "app/app_state.hpp"\n#include "db/sqlite.hpp"\n')
        self.write("src/commands/command_table.cpp", TABLE)
        self.write("src/app/app_state.hpp", '#include "workspace/roots.hpp"\n')
        self.write("src/app/run.cpp", '#include "app/app_state.hpp"\n')
        self.write("src/main.cpp", '#include "app/run.hpp"\n')
        self.write("frontend/src/ipc/api.ts", API)
        self.write("frontend/src/ui/toast.ts", 'import { api } from "../ipc/api";\n')
        self.write("frontend/src/workbench/shell.tsx",
                   'import { api } from "../ipc/api";\nimport type { T } from "./types";\n')
        self.write("frontend/src/main.tsx", 'import "./workbench/shell";\n')

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def run_check(self):
        done = subprocess.run([sys.executable, str(CHECK), "--root", str(self.root)],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout

    def report(self):
        done = subprocess.run([sys.executable, str(CHECK), "--root", str(self.root)],
                              capture_output=True, text=True, check=False)
        return done.stderr.splitlines()

    def assert_faults(self, *expected):
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        for line in expected:
            self.assertIn(line, out)
        # Exactly the expected faults, plus the closing count.
        self.assertEqual(len(out.strip().splitlines()), len(expected) + 1, out)

    def test_a_tree_that_follows_the_tables_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_includes_and_imports_against_the_tables(self):
        cases = [
            ("upward include", "src/db/audit.cpp", '#include "workspace/roots.hpp"\n',
             'src/db/audit.cpp:1: includes "workspace/roots.hpp", but `db` may not use `workspace`'),
            ("the one allowed file of a folder is not the whole folder", "src/commands/area.cpp",
             '#include "app/run.hpp"\n', 'includes "app/run.hpp", but `commands` may not use `app`'),
            ("a file exception belongs to its row only", "src/workspace/bad.hpp",
             '#include "app/app_state.hpp"\n', 'but `workspace` may not use `app`'),
            ("upward import", "frontend/src/ipc/events.ts", 'import { shell } from "../workbench/shell";\n',
             'frontend/src/ipc/events.ts:1: imports "../workbench/shell", but `ipc` may not use `workbench`'),
            ("dynamic import", "frontend/src/ui/lazy.ts", 'const m = await import("../workbench/shell");\n',
             'imports "../workbench/shell", but `ui` may not use `workbench`'),
            ("re-export", "frontend/src/ipc/index.ts", 'export * from "../ui/toast";\n',
             'imports "../ui/toast", but `ipc` may not use `ui`'),
        ]
        for label, name, text, fault in cases:
            with self.subTest(label):
                self.write(name, text)
                self.assert_faults(fault)
                (self.root / name).unlink()

    def test_transitive_use_is_allowed(self):
        # commands -> workspace -> db -> common
        self.write("src/commands/deep.cpp", '#include "common/text.hpp"\n#include "db/sqlite.hpp"\n')
        self.write("frontend/src/workbench/deep.ts", 'import { api } from "../ipc/api";\n')
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_the_tables_themselves(self):
        self.write("src/extra/x.cpp", "\n")
        self.write("frontend/src/loose/x.ts", "\n")
        doc = LAYERS.replace("| `common` | ground | — |", "| `common` | ground | `app` |")
        doc = doc.replace("| `ipc` | — |", "| `ipc` | `ghost` |")
        self.write("docs/architecture/LAYERS.md", doc)
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("back-end table: cycle", out)
        self.assertIn("src/extra/ has no row", out)
        self.assertIn("frontend/src/loose/ has no row", out)
        self.assertIn("front-end table: `ipc` may use `ghost`, which has no row", out)

    def test_rows_go_from_the_ground_up(self):
        db_row = "| `db` | services, `not_a_folder` in this column is prose | `common` |\n"
        workspace_row = "| `workspace` | subsystem | `db` |\n"
        cases = [
            ("a back-end row above a row it uses", LAYERS.replace(db_row + workspace_row, workspace_row + db_row),
             "back-end table: `workspace` uses `db`, which is listed below it"),
            ("a front-end row above a row it uses", LAYERS.replace("| `ipc` | — |\n| `ui` | `ipc` |\n",
                                                                 "| `ui` | `ipc` |\n| `ipc` | — |\n"),
             "front-end table: `ui` uses `ipc`, which is listed below it"),
            ("the ground last", LAYERS.replace("| `common` | ground | — |\n", "").replace(
                "| `app` | top | `commands` |\n", "| `app` | top | `commands` |\n| `common` | ground | — |\n"),
             "back-end table: `db` uses `common`, which is listed below it"),
        ]
        for label, doc, fault in cases:
            with self.subTest(label):
                self.assertNotEqual(doc, LAYERS)
                self.write("docs/architecture/LAYERS.md", doc)
                self.assert_faults(fault)

    def test_report_of_floors_and_of_the_files_behind_each_entry(self):
        report = self.report()
        for line in ["back-end table: 5 floors, 5 folders",
                     "front-end table: 3 floors, 3 folders",
                     "back-end table: longest chain app -> commands -> workspace -> db -> common",
                     "front-end table: longest chain workbench -> ui -> ipc",
                     "back-end table: `commands` -> `app/app_state.hpp`: 1 file (src/commands/context.hpp)",
                     "back-end table: `commands` -> `workspace`: 0 files",
                     "back-end table: `db` -> `common`: 1 file (src/db/sqlite.hpp)",
                     "front-end table: `ui` -> `ipc`: 1 file (frontend/src/ui/toast.ts)",
                     "front-end table: `workbench` -> `ui`: 0 files"]:
            self.assertIn(line, report)
        # A second file behind an entry is counted; a second include in the same file is not.
        self.write("src/db/audit.cpp", '#include "common/text.hpp"\n#include "common/json.hpp"\n')
        self.write("frontend/src/workbench/menu.ts", 'import { toast } from "../ui/toast";\n')
        report = self.report()
        self.assertIn("back-end table: `db` -> `common`: 2 files", report)
        self.assertIn("front-end table: `workbench` -> `ui`: 1 file (frontend/src/workbench/menu.ts)", report)
        # A row that stands on the top floor adds one.
        self.write("docs/architecture/LAYERS.md", LAYERS + "| `startup` | `workbench` |\n")
        self.write("frontend/src/startup/root.ts", 'import "../workbench/shell";\n')
        self.assertIn("front-end table: 4 floors, 4 folders", self.report())
        self.assertIn("front-end table: longest chain startup -> workbench -> ui -> ipc", self.report())

    def test_every_command_has_exactly_one_typed_wrapper(self):
        self.write("src/commands/command_table.cpp", TABLE + '{"gamma_list", false},\n')
        self.write("frontend/src/ipc/api.ts", API.replace('"beta_set"', '"beta_sets"'))
        self.assert_faults("no typed wrapper for the command `beta_set`",
                           "no typed wrapper for the command `gamma_list`",
                           "wraps `beta_sets`, which is not in the command table")

    def test_words_in_code_and_file_names(self):
        word = "sp" + "ec"
        self.write("src/db/store.cpp", f"// as the {word} says\nint {word}_count = 0;\n")
        self.write(f"tests/db/{word}_test.cpp", "\n")
        self.write("frontend/src/ui/part.ts", "// " + "Pa" + "rt 3 of the plan\nconst partial = 1;\n")
        self.write("src/db/fine.cpp", "// specific, special, pieced, parts of speech are other words\n")
        self.assert_faults(f'src/db/store.cpp:1: the word "{word}"',
                           f'tests/db/{word}_test.cpp: the file name holds the word "{word}"',
                           'frontend/src/ui/part.ts:1: the word "' + "Pa" + 'rt"')


if __name__ == "__main__":
    unittest.main()
