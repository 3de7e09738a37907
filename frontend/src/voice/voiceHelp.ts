// The "Voice commands" dialog: each line a phrase and what it does.

const HELP: Array<[string, string]> = [
  ["“… Send.” after a message", "it goes to the agent"],
  ["“Send”", "sends what is in the input"],
  ["“Stop”", "stops the agent, or the reading"],
  ["“Allow” · “Always allow” · “Deny”", "the permission question"],
  ["“Yes” · “No”", "a dialog, or the question"],
  ["“Read it” · “Quiet”", "the last answer, aloud"],
  ["“Clear” · “New conversation”", "the input · the agent"],
  ["“Next agent” · “Previous agent”", "move between agents"],
  ["“New Claude” · “New Codex”", "start one (“New terminal” too)"],
  ["“Send errors to agent” · “Reload preview”", "the Browser pane's page"],
  ["“Send screenshot to agent”", "it goes with the next message"],
  ["“Attach latest download” · “Attach latest screenshot”", "it goes to the agent"],
  ["“Attach file”", "pick one of your newest files"],
  ["“Send PDF” · “Send pages”", "the PDF open in the editor"],
  ["“Open site wikipedia dot org” · “Open browser”", "any site, in a Browser pane"],
  ["“Browser back” · “Browser forward” · “Address bar”", "the Browser pane"],
  ["“Focus view”", "fold or show an agent's tool calls"],
  ["“Stream mode” · “Sakrij sve”", "hide what agents do while someone watches"],
  ["“Git push” · “Git pull” · “Connect GitHub”", "the repository, GitHub"],
  ["“Zoom in” · “Zoom out” · “Reset zoom”", "the whole window"],
  ["“Enter” · “Escape” · “Tab” · “Up” · “Down”", "keys"],
  ["“Command …”", "the palette with those words"],
  ["“Commands” · “Explorer” · “Settings”", "open them (“Save” too)"],
  ["Other words", "typed where the cursor is"],
];

export const VOICE_HELP = HELP.map(([phrase, meaning]) => `${phrase} — ${meaning}`).join("\n");
