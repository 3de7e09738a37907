import { DEFAULT_EDITOR_FONT } from "../base/cssValues";

// The table of workbench settings: key, type and limits, default, label and help text.

export type SettingSection =
  | "Workbench"
  | "Editor"
  | "Files"
  | "Terminal"
  | "Agents"
  | "Application"
  | "Voice"
  | "Search"
  | "Language Servers"
  | "Extensions";

export type ValueRule =
  | { type: "boolean" }
  | { type: "number"; min: number; max: number }
  | { type: "string"; maxLength?: number; fontList?: boolean }
  | { type: "enum"; values: string[]; labels?: string[] };

export type SettingValue = boolean | number | string;

export interface SettingDef {
  key: string;
  section: SettingSection;
  label: string;
  description: string;
  summary?: string;
  rule: ValueRule;
  default: SettingValue;
  launchesProgram?: boolean;
}

export const DEFAULT_STRING_MAX = 10_000;

const bool = { type: "boolean" } as const;
const num = (min: number, max: number): ValueRule => ({ type: "number", min, max });
const str = (maxLength?: number): ValueRule => ({ type: "string", maxLength });
/** A CSS font-family list: it reaches style sheets, so only family names pass (an empty text too). */
const fontList = (maxLength: number): ValueRule => ({ type: "string", maxLength, fontList: true });
const choice = (values: string[], labels?: string[]): ValueRule => ({ type: "enum", values, labels });

const VIEW_CHOICE = choice(["chat", "terminal"], ["Chat view", "Terminal"]);
const LANGUAGES = ["auto", "en", "hr", "sr", "bs", "sl", "de", "fr", "es", "it", "pt", "nl", "pl", "cs", "sk", "hu", "ro", "bg", "ru", "uk", "tr", "el", "sv", "da", "no", "fi", "ja", "ko", "zh"];

export const SETTING_DEFS: readonly SettingDef[] = [
  { key: "workbench.theme", section: "Workbench", label: "Color theme", rule: choice(["zuvo-dark", "zuvo-light", "zuvo-contrast"], ["ZUVO Dark", "ZUVO Light", "ZUVO High Contrast"]), default: "zuvo-dark",
    description: "Theme for the workbench and editor." },
  { key: "workbench.colorTheme", section: "Workbench", label: "Extension color theme", rule: str(300), default: "",
    description: "A color theme from an installed extension, shown over the base theme. Pick one with Preferences: Color Theme; empty uses the base theme alone.",
    summary: "A color theme from an installed extension, over the base theme." },
  { key: "workbench.iconTheme", section: "Workbench", label: "File icon theme", rule: str(300), default: "",
    description: "File icons from an installed extension (Preferences: File Icon Theme); empty uses ZUVOFORGE's icons." },
  { key: "workbench.density", section: "Workbench", label: "Density", rule: choice(["default", "compact"], ["Default", "Compact"]), default: "default",
    description: "Compact gives the panes more room: lower title bar, tabs, view titles and status bar." },
  { key: "window.zoomLevel", section: "Workbench", label: "Zoom level", rule: num(-3, 6), default: 0,
    description: "Zoom of the whole window: 0 is 100 %, each level 20 % more (1 is 120 %, -1 is 83 %), from -3 to 6. Ctrl+= or Ctrl and the mouse wheel up zooms in, Ctrl+- or the wheel down zooms out, Ctrl+0 resets; by voice: “zoom in”, “zoom out”, “reset zoom”.",
    summary: "Zoom of the whole window: 0 is 100 %, each step 20 % more." },
  { key: "workbench.restoreSession", section: "Workbench", label: "Restore session", rule: bool, default: true,
    description: "Reopen the last workspace with its tabs and layout on startup." },

  { key: "editor.fontSize", section: "Editor", label: "Font size", rule: num(8, 40), default: 14, description: "Editor font size in pixels." },
  { key: "editor.fontFamily", section: "Editor", label: "Font family", rule: fontList(300),
    default: DEFAULT_EDITOR_FONT,
    description: "CSS font-family list for the editor." },
  { key: "editor.tabSize", section: "Editor", label: "Tab size", rule: num(1, 16), default: 4, description: "Spaces per indentation level." },
  { key: "editor.insertSpaces", section: "Editor", label: "Insert spaces", rule: bool, default: true, description: "Insert spaces when pressing Tab." },
  { key: "editor.wordWrap", section: "Editor", label: "Word wrap", rule: choice(["off", "on", "bounded"], ["Off", "On", "At the column limit"]), default: "off", description: "How long lines wrap." },
  { key: "editor.minimap", section: "Editor", label: "Minimap", rule: bool, default: true, description: "Show the code overview at the right edge." },
  { key: "editor.lineNumbers", section: "Editor", label: "Line numbers", rule: choice(["on", "off", "relative"], ["On", "Off", "Relative"]), default: "on", description: "Line number style." },
  { key: "editor.renderWhitespace", section: "Editor", label: "Render whitespace", rule: choice(["none", "selection", "all"], ["None", "In the selection", "All"]), default: "selection",
    description: "When to draw whitespace characters." },
  { key: "editor.cursorBlinking", section: "Editor", label: "Cursor blinking", rule: choice(["blink", "smooth", "solid"], ["Blink", "Smooth", "Solid"]), default: "smooth", description: "Cursor animation style." },

  { key: "files.autoSave", section: "Files", label: "Auto save", rule: choice(["off", "afterDelay", "onFocusChange"], ["Off", "After a delay", "When the editor loses focus"]), default: "off",
    description: "Save dirty files automatically after a delay or when focus leaves the editor." },
  { key: "files.autoSaveDelay", section: "Files", label: "Auto save delay", rule: num(100, 60000), default: 1000, description: "Milliseconds after the last edit before auto save (afterDelay mode)." },
  { key: "files.trimTrailingWhitespace", section: "Files", label: "Trim trailing whitespace", rule: bool, default: false, description: "Remove trailing whitespace when saving." },
  { key: "files.insertFinalNewline", section: "Files", label: "Insert final newline", rule: bool, default: false, description: "Ensure files end with a newline when saving." },
  { key: "explorer.confirmDelete", section: "Files", label: "Confirm delete", rule: bool, default: true, description: "Ask before moving files to the trash." },

  { key: "terminal.shell", section: "Terminal", label: "Shell", rule: str(500), default: "", launchesProgram: true,
    description: "Shell executable for new terminals. Empty uses your login shell ($SHELL). A folder's workspace settings can set it only once the folder is trusted.",
    summary: "The program new terminals start. Empty: your login shell." },
  { key: "terminal.fontSize", section: "Terminal", label: "Font size", rule: num(8, 40), default: 13, description: "Terminal font size in pixels." },
  { key: "terminal.gpuAcceleration", section: "Terminal", label: "GPU acceleration", rule: choice(["auto", "off"], ["On (GPU)", "Off"]), default: "auto",
    description: "Draw terminals and agent sessions with the GPU (WebGL), which keeps busy agents and large output smooth. Off uses the slower DOM renderer.",
    summary: "Draw terminals with the GPU, smoother with busy agents." },
  { key: "terminal.fontFamily", section: "Terminal", label: "Font family", rule: fontList(300),
    default: "'CaskaydiaMono NFM', 'CaskaydiaCove NFM', 'JetBrainsMono NFM', 'MesloLGS NF', 'Cascadia Mono PL', 'Cascadia Mono', Consolas, 'DejaVu Sans Mono', 'Ubuntu Mono', 'Liberation Mono', monospace",
    description: "CSS font-family list for terminals and agent sessions. Put a Nerd Font first if your prompt uses powerline or icon glyphs.",
    summary: "CSS font-family list for terminals and agent sessions." },

  { key: "agents.claudeView", section: "Agents", label: "Claude Code opens in", rule: VIEW_CHOICE, default: "chat",
    description: "chat: the conversation with its tool calls, edits and questions as cards (in folders you trust); terminal: Claude Code's own terminal interface.",
    summary: "Where Claude Code opens: the chat view or its own terminal." },
  { key: "agents.untrustedFolder", section: "Agents", label: "In a folder not trusted yet", rule: choice(["ask", "terminal"], ["Ask to trust it, then open the chat view", "Open them in their terminal"]), default: "ask",
    description: "The chat view runs Claude Code and Codex without their own question whether to trust the folder, so ZUVOFORGE opens it only in folders you trust. ask: starting one in a folder you have not decided about asks whether to trust it (then it opens as a chat); terminal: it opens in its own terminal without asking. A folder kept in Restricted Mode always opens them in the terminal.",
    summary: "In a folder not trusted yet, whether to ask before Claude Code and Codex open in their terminal." },
  { key: "agents.codexView", section: "Agents", label: "Codex opens in", rule: VIEW_CHOICE, default: "chat",
    description: "chat: the conversation with its commands and file changes as cards (in folders you trust; Codex works inside its sandbox there and cannot stop to ask); terminal: Codex's own terminal interface, where it asks for approval.",
    summary: "Where Codex opens: the chat view or its own terminal." },
  { key: "agents.claudeHooks", section: "Agents", label: "Read Claude Code's state from its hooks", rule: bool, default: true,
    description: "Claude Code started in a terminal reports through hooks what it is doing (working, the tool it runs, asking for permission, done). ZUVOFORGE adds them with --settings for its own sessions only; they add to your own hooks and change nothing Claude Code does. Off: the state is read from its screen. Takes effect for agents started after the change.",
    summary: "Read what Claude Code in a terminal is doing from its hooks." },

  { key: "update.mode", section: "Application", label: "Updates", rule: choice(["default", "manual", "none"], ["Automatically", "Only when I check", "Never"]), default: "default",
    description: "default: ZUVOFORGE looks for a new version at start-up and every six hours, downloads it and checks its signature, and installs it when you choose Restart to Update. manual: only when you run Check for Updates. none: never. Only copies downloaded from ZUVOFORGE's site update themselves; a copy built on your own machine does not.",
    summary: "How ZUVOFORGE gets new versions." },
  { key: "window.closeWhileRunning", section: "Application", label: "Closing the window while sessions run", rule: choice(["ask", "keepRunning", "stop"], ["Ask each time", "Keep them running in the background", "Stop them and close"]), default: "ask",
    description: "ask: ZUVOFORGE asks each time. keepRunning: the window closes and the agents and terminals keep working in the background; ZUVOFORGE's icon in the notification area, or starting ZUVOFORGE again, brings the window back as it was, and Quit ZUVOFORGE there stops them. stop: they stop and ZUVOFORGE closes. With nothing running, the window always just closes.",
    summary: "What happens to running agents and terminals when you close the window." },

  { key: "browser.agentControl", section: "Agents", label: "Agents use the browser", rule: bool, default: true,
    description: "Claude Code and Codex started by ZUVOFORGE get its browser tools: they open pages in a Browser pane beside them, read them, click and type, and see the errors a page reports, while you watch. They browse in a profile of their own (not signed in where you are), only http and https pages, and never type into password, payment or one-time-code fields. Claude Code and Codex in a terminal ask before each tool that acts; Codex in the chat view cannot ask, so its tools are allowed there. Off: running agents are refused at once, and new ones start without the tools.",
    summary: "Claude Code and Codex may open and use pages in a Browser pane beside them." },
  { key: "chat.focusView", section: "Agents", label: "Focus view", rule: bool, default: true,
    description: "In an agent's chat view, its tool calls and thinking fold into one row per stretch of work (\"15 tool calls · 1 failed\"), which opens on a click; what the agent says stays in sight, and so does anything that needs you. Off: every call shows its own card.",
    summary: "An agent's tool calls fold into one row per stretch of work." },
  { key: "stream.hideWork", section: "Agents", label: "Stream mode", rule: bool, default: false,
    description: "For when someone is watching your screen. Tool calls fold and do not open, Agent Activity says only each agent's state, and an agent's terminal is covered until you show it. What an agent says to you stays, and so does a question it needs answered, or it could not go on. The status bar has the switch.",
    summary: "For when someone watches your screen: what agents do stays hidden." },
  { key: "agents.notifyWhenWaiting", section: "Agents", label: "Notify when an agent is waiting", rule: bool, default: true,
    description: "Show a notification when an agent that has been working for a while goes quiet (it has finished or is asking you something) and its pane is not the active one.",
    summary: "Say when an agent has finished or is asking you something." },
  { key: "composer.enterToSend", section: "Agents", label: "Enter sends", rule: bool, default: true,
    description: "In an agent's composer, Enter sends and Shift+Enter starts a new line. Off: Ctrl+Enter sends and Enter starts a new line. Alt+Enter always queues; Alt+Shift+Enter interrupts the agent first.",
    summary: "Enter sends a message to an agent (off: Ctrl+Enter sends)." },

  { key: "voice.commands", section: "Voice", label: "Voice commands", rule: bool, default: true,
    description: "What you dictate is read for commands first. A command said on its own runs: “send”, “stop”, “allow”, “deny”, “yes”, “no”, “read it”, “next agent”, “new Claude”, “enter”; a message that ends with “… Send.” is typed for the active agent and sent. Anything else is typed where the cursor is. Say “voice help” for the list. Off: everything is typed.",
    summary: "Read what you dictate for commands first (“send”, “stop”, “allow”…)." },
  { key: "voice.dictation.hotkey", section: "Voice", label: "Push-to-talk", rule: choice(["ctrl+shift+win", "ctrl+win", "ctrl+shift+space", "off"], ["Ctrl+Shift+Super", "Ctrl+Super", "Ctrl+Shift+Space", "Off"]), default: "ctrl+shift+win",
    description: "Hold these keys (in any window), talk, and let go: what you said goes to ZUVOFORGE, typed where its cursor is or for its active agent (or it runs as a voice command). The microphone buttons and “Voice: Toggle Dictation” work as well. Speech to text runs on Groq's Whisper with your own key (“Voice: Set Groq API Key”). Ctrl+Shift+Super leaves Ctrl+Super to other dictation programs.",
    summary: "The keys you hold while you talk." },
  { key: "voice.dictation.language", section: "Voice", label: "Language spoken", rule: choice(LANGUAGES), default: "auto",
    description: "The language you dictate in; auto lets Whisper tell from what it hears (English and Croatian mixed work best on auto)." },
  { key: "voice.dictation.cleanFillers", section: "Voice", label: "Leave out filler words", rule: bool, default: true,
    description: "Take out “um”, “uh”, “hmm”, “ovaj” and the like from what you dictate." },
  { key: "voice.dictation.punctuate", section: "Voice", label: "End with a full stop", rule: bool, default: true,
    description: "Tidy the spaces and end what you dictate with a full stop when it has no closing punctuation. The dictionary's corrections (“Voice: Edit Dictation Dictionary”) apply either way.",
    summary: "Tidy the spaces and end what you dictate with a full stop." },
  { key: "voice.dictation.duckAudio", section: "Voice", label: "Lower other sound while you talk", rule: bool, default: true,
    description: "Turn other programs down to a fifth of their volume while you dictate, and back to where they were after." },
  { key: "voice.dictation.microphone", section: "Voice", label: "Microphone", rule: str(300), default: "",
    description: "The microphone dictation records from (“Voice: Select Microphone”); empty uses the system's default." },
  { key: "voice.readReplies", section: "Voice", label: "Read answers aloud", rule: bool, default: false,
    description: "When the active agent finishes its answer in the chat view, read it aloud with a voice the system has. “Quiet” or “stop” stops the reading." },

  { key: "search.exclude", section: "Search", label: "Exclude globs", rule: str(1000), default: "",
    description: "Comma-separated globs always excluded from search (in addition to .gitignore)." },

  { key: "lsp.enabled", section: "Language Servers", label: "Enable language servers", rule: bool, default: true,
    description: "Start installed language servers (TypeScript, rust-analyzer, Pyright, gopls, clangd) for completion, diagnostics and navigation. Takes effect when a folder is opened.",
    summary: "Language servers for completion, errors and navigation." },
  { key: "lsp.trace", section: "Language Servers", label: "Trace messages", rule: bool, default: false,
    description: "Log every message exchanged with language servers to the Output panel (for troubleshooting)." },

  { key: "extensions.nodePath", section: "Extensions", label: "Node.js for extensions", rule: str(500), default: "", launchesProgram: true,
    description: "The node program that runs VS Code extensions (their code needs Node.js 20 or newer). Empty uses the one on PATH. Restart the extension host after changing it.",
    summary: "The node program that runs VS Code extensions. Empty: the one on PATH." },
];

export type Settings = Record<string, SettingValue>;

export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze(Object.fromEntries(SETTING_DEFS.map((d) => [d.key, d.default])));

export const PROGRAM_SETTINGS: readonly string[] = SETTING_DEFS.filter((d) => d.launchesProgram).map((d) => d.key);

const BY_KEY = new Map(SETTING_DEFS.map((d) => [d.key, d]));

export function settingDef(key: string): SettingDef | undefined {
  return BY_KEY.get(key);
}
