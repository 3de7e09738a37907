// Which kinds of an extension manifest's `contributes` ZUVOFORGE applies, and the label of each.
// The one table of these marks: the Extensions view's Features tab reads it, and the feature that
// starts to apply a kind (the extension host, tasks, debugging) flips that row to "works".

export type FeatureStatus = "works" | "missing";

export const CONTRIBUTION_TABLE: Readonly<Record<string, readonly [label: string, status: FeatureStatus]>> = {
  // Applied from the files, without the extension host (extensions/).
  themes: ["Color themes", "works"],
  iconThemes: ["File icon themes", "works"],
  snippets: ["Snippets", "works"],
  languages: ["Languages", "works"],
  grammars: ["Syntax highlighting (TextMate grammars)", "works"],
  // The extension host (exthost/): palette commands with their when clauses, settings read with
  // their declared defaults, semantic tokens from its providers.
  commands: ["Commands", "works"],
  configuration: ["Settings", "works"],
  semanticTokenTypes: ["Semantic token types", "works"],
  semanticTokenModifiers: ["Semantic token modifiers", "works"],
  // Tree and web views in the Explorer and in activity-bar containers of their own, with welcome
  // content; custom editors for the files their patterns match.
  views: ["Views", "works"],
  viewsContainers: ["View containers", "works"],
  viewsWelcome: ["View welcome content", "works"],
  customEditors: ["Custom editors", "works"],
  // Not applied yet: the workbench has no place for these contributions so far.
  configurationDefaults: ["Setting defaults", "missing"],
  keybindings: ["Keyboard shortcuts", "missing"],
  menus: ["Menus", "missing"],
  colors: ["Colors", "missing"],
  semanticTokenScopes: ["Semantic token scopes", "missing"],
  jsonValidation: ["JSON schemas", "missing"],
  // Tasks and debugging (tasks/, debug/): adapters of contributed debuggers started through the
  // host, breakpoints in any file, provided tasks of contributed types, contributed matchers and
  // patterns in task runs.
  debuggers: ["Debuggers", "works"],
  breakpoints: ["Breakpoints", "works"],
  taskDefinitions: ["Task types", "works"],
  problemMatchers: ["Problem matchers", "works"],
  problemPatterns: ["Problem patterns", "works"],
  notebooks: ["Notebooks", "missing"],
  walkthroughs: ["Walkthroughs", "missing"],
  productIconThemes: ["Product icon themes", "missing"],
  authentication: ["Authentication", "missing"],
  terminal: ["Terminal profiles", "missing"],
  typescriptServerPlugins: ["TypeScript server plugins", "missing"],
  icons: ["Icons", "missing"],
  chatParticipants: ["Chat participants", "missing"],
  languageModelTools: ["Language model tools", "missing"],
};

