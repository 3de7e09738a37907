import type * as Monaco from "monaco-editor";
import { settingsStore } from "../../settings/useSettings";
import { onEditorTheme } from "../../theme/applyTheme";
import { extensionThemeStore, type LoadedTheme } from "../../theme/extensionTheme";
import { THEMES, type ThemeId } from "../../theme/themes";
import { BUILTIN_LANGUAGES } from "./builtinGrammars";
import { BUILTIN_EDITOR_THEMES } from "./editorThemes";
import { applyBuiltinEditorTheme, applyExtensionEditorTheme, attachMonaco, setGrammars } from "./textmate";
import { watchFindWidget } from "./findWidgetTabOrder";
import { applyContributions } from "./applyContributions";

// One-time setup of the code editor when its chunk loads: themes, languages, TypeScript options,
// the grammar registry, and the find widget's place in the tab order.

function builtinTheme(): ThemeId {
  const theme = settingsStore.get().effective["workbench.theme"];
  return THEMES.some((t) => t.id === theme) ? (theme as ThemeId) : "zuvo-dark";
}

export function setupCodeEditor(monaco: typeof Monaco): void {
  for (const [id, data] of Object.entries(BUILTIN_EDITOR_THEMES)) monaco.editor.defineTheme(id, data);
  for (const language of BUILTIN_LANGUAGES) monaco.languages.register(language);
  const ts = monaco.typescript;
  const options = {
    target: ts.ScriptTarget.ESNext,
    module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.NodeJs,
    jsx: ts.JsxEmit.ReactJSX,
    allowJs: true,
    allowNonTsExtensions: true,
    esModuleInterop: true,
  };
  for (const defaults of [ts.typescriptDefaults, ts.javascriptDefaults]) {
    defaults.setCompilerOptions(options);
    defaults.setDiagnosticsOptions({ noSemanticValidation: true, noSyntaxValidation: false });
  }
  monaco.editor.onDidCreateEditor(watchFindWidget);
  attachMonaco(monaco);
  setGrammars([]);
  applyContributions(monaco);
  // An extension colour theme recolours the code too; without one the editor follows the built-in theme.
  const followColorTheme = (theme: LoadedTheme | null) => {
    if (theme) applyExtensionEditorTheme({ uiTheme: theme.choice.uiTheme, colors: theme.colors, tokenColors: theme.tokenColors });
    else applyBuiltinEditorTheme(builtinTheme());
  };
  followColorTheme(extensionThemeStore.get().active);
  onEditorTheme(followColorTheme);
  let last = builtinTheme();
  settingsStore.subscribe(() => {
    const next = builtinTheme();
    if (next === last || settingsStore.get().effective["workbench.colorTheme"]) return;
    last = next;
    applyBuiltinEditorTheme(next);
  });
}
