// Spoken phrases (English and Croatian, normalised) and what each one asks for.

export type KeyName = "Enter" | "Escape" | "Tab" | "ArrowUp" | "ArrowDown";

export type Intent =
  | { kind: "text"; text: string }
  | { kind: "send" }
  | { kind: "stop" }
  | { kind: "allow"; always: boolean }
  | { kind: "deny" }
  | { kind: "yes" }
  | { kind: "no" }
  | { kind: "clear" }
  | { kind: "newConversation" }
  | { kind: "read" }
  | { kind: "quiet" }
  | { kind: "key"; key: KeyName }
  | { kind: "agent"; step: 1 | -1 }
  | { kind: "help" }
  | { kind: "command"; id: string; what: string }
  | { kind: "palette"; query: string }
  | { kind: "browse"; address: string }
  | { kind: "dictateAndSend"; text: string };

const list = (text: string): string[] => text.split(",").map((phrase) => phrase.trim());

export const SEND_PHRASES = list("send, send it, send this, send that, send message, send the message, submit, posalji, posalji to, posalji poruku, salji");

const BASIC: Array<[string, Intent]> = [
  [SEND_PHRASES.join(","), { kind: "send" }],
  ["stop, stop it, stop the agent, stop agent, interrupt, halt, abort, stani, prekini, zaustavi, zaustavi agenta", { kind: "stop" }],
  ["allow, allow it, approve, approve it, approved, accept, yes allow, dozvoli, odobri, prihvati", { kind: "allow", always: false }],
  ["always allow, allow always, uvijek dozvoli, dozvoli uvijek", { kind: "allow", always: true }],
  ["deny, deny it, reject, decline, dont allow, do not allow, odbij, zabrani, ne dozvoli", { kind: "deny" }],
  ["yes, yeah, yep, confirm, da, potvrdi", { kind: "yes" }],
  ["no, nope, cancel, close, close it, ne, odustani, zatvori", { kind: "no" }],
  ["clear, clear it, clear that, clear the input, scratch that, delete that, erase that, obrisi, obrisi to, brisi", { kind: "clear" }],
  ["new conversation, start a new conversation, start over, nova konverzacija, novi razgovor", { kind: "newConversation" }],
  ["read, read it, read that, read this, read aloud, read the answer, read answer, read the reply, read reply, read the last message, read last message, procitaj, procitaj to, procitaj odgovor, citaj", { kind: "read" }],
  ["quiet, be quiet, silence, stop reading, stop talking, shut up, tiho, suti, prestani citati, prestani", { kind: "quiet" }],
  ["enter, press enter, hit enter, return", { kind: "key", key: "Enter" }],
  ["escape, press escape, esc", { kind: "key", key: "Escape" }],
  ["tab, press tab", { kind: "key", key: "Tab" }],
  ["up, arrow up, go up, gore", { kind: "key", key: "ArrowUp" }],
  ["down, arrow down, go down, dolje", { kind: "key", key: "ArrowDown" }],
  ["next agent, sljedeci agent, iduci agent", { kind: "agent", step: 1 }],
  ["previous agent, prethodni agent", { kind: "agent", step: -1 }],
  ["help, voice help, voice commands, what can i say, pomoc, sto mogu reci", { kind: "help" }],
];

const COMMANDS: Array<[string, string, string]> = [
  ["new claude, new claude agent, start claude, open claude, launch claude, novi claude", "zuvo.agent.launch.claude", "New Claude Code agent"],
  ["new codex, new codex agent, start codex, open codex, launch codex, novi codex", "zuvo.agent.launch.codex", "New Codex agent"],
  ["new gemini, new gemini agent, start gemini, open gemini, launch gemini, novi gemini", "zuvo.agent.launch.gemini", "New Gemini agent"],
  ["new agent, new agents, launch agents, launch agent, novi agent", "zuvo.agent.launch", "Launch agents"],
  ["new terminal, open terminal, novi terminal", "workbench.action.terminal.new", "New terminal"],
  ["next pane, next panel, sljedeci panel", "zuvo.pane.focusNext", "Next pane"],
  ["previous pane, previous panel, prethodni panel", "zuvo.pane.focusPrevious", "Previous pane"],
  ["maximize, maximize pane, restore pane", "zuvo.pane.maximize", "Maximize pane"],
  ["zoom in, zoom, bigger, make it bigger, uvecaj, povecaj", "workbench.action.zoomIn", "Zoom in"],
  ["zoom out, smaller, make it smaller, umanji, smanji", "workbench.action.zoomOut", "Zoom out"],
  ["reset zoom, zoom reset, normal size, actual size, vrati zoom", "workbench.action.zoomReset", "Reset zoom"],
  ["commands, show commands, command palette, open commands, naredbe", "workbench.action.showCommands", "Command palette"],
  ["hide icons, show icons, show or hide icons, customize icons, activity bar, sakrij ikone", "zuvo.activityBar.customize", "Show or hide icons"],
  ["go to file, open file, find file, otvori datoteku", "workbench.action.quickOpen", "Go to file"],
  ["search, find in files, search files, trazi", "workbench.view.search", "Find in files"],
  ["explorer, show explorer, files, show files, datoteke", "workbench.view.explorer", "Explorer"],
  ["workspaces, show workspaces, projects, show projects, projekti", "zuvo.view.workspaces", "Workspaces"],
  ["settings, open settings, postavke", "workbench.action.openSettings", "Settings"],
  ["save, save file, spremi", "workbench.action.files.save", "Save"],
  ["save all, spremi sve", "workbench.action.files.saveAll", "Save all"],
  ["switch model, change model, pick model, promijeni model", "zuvo.agent.switchModel", "Switch model"],
  ["change mode, execution mode, promijeni mod", "zuvo.agent.changeMode", "Change execution mode"],
  ["change effort, reasoning effort, promijeni effort", "zuvo.agent.changeEffort", "Change reasoning effort"],
  ["stop all agents, stop all, zaustavi sve", "zuvo.agent.stopAll", "Stop all agents"],
  ["resume all agents, resume agents, resume all, nastavi agente, nastavi sve agente, vrati agente", "zuvo.agent.resumeAll", "Resume all agents"],
  ["send errors to agent, send the errors to the agent, send errors to the agent, send the errors, send errors, send the errors to agent, posalji greske agentu, posalji greske, posalji pogreske agentu, posalji pogreske, salji greske agentu", "zuvo.browser.sendErrors", "Send errors to agent"],
  ["send screenshot to agent, send a screenshot to the agent, send the screenshot to the agent, send screenshot to the agent, send a screenshot, send the screenshot, send screenshot, screenshot to agent, posalji screenshot agentu, posalji screenshot, posalji snimku zaslona agentu, posalji snimku zaslona, posalji sliku agentu, posalji sliku stranice", "zuvo.browser.sendScreenshot", "Send screenshot to agent"],
  ["reload preview, reload the preview, refresh preview, refresh the preview, reload the page, refresh the page, osvjezi pregled, osvjezi preview, osvjezi stranicu, ponovno ucitaj pregled, ponovno ucitaj stranicu, ucitaj ponovno", "zuvo.browser.reload", "Reload preview"],
  ["focus view, toggle focus view, focus mode, toggle focus mode, hide the work, show the work, hide tool calls, show tool calls, fokus prikaz, fokus mod, sakrij rad, prikazi rad, sakrij alate, prikazi alate", "zuvo.chat.toggleFocusView", "Focus view"],
  ["stream mode, toggle stream mode, stream mod, strim mod, strim mode, hide everything, show everything, sakrij sve, prikazi sve", "zuvo.stream.toggle", "Stream mode"],
  ["attach latest download, attach the latest download, attach last download, attach the last download, attach my last download, send latest download, send the latest download, send last download, send the last download, latest download, zakaci zadnji download, zakaci zadnji preuzeti, zakaci zadnju preuzetu datoteku, prilozi zadnji download, prilozi zadnji preuzeti, posalji zadnji download, posalji zadnji preuzeti, zadnji download", "zuvo.chat.attachLatestDownload", "Attach latest download"],
  ["attach latest screenshot, attach the latest screenshot, attach last screenshot, attach the last screenshot, attach my last screenshot, send latest screenshot, send the latest screenshot, send last screenshot, send the last screenshot, latest screenshot, zakaci zadnji screenshot, prilozi zadnji screenshot, posalji zadnji screenshot, zakaci zadnju snimku zaslona, prilozi zadnju snimku zaslona, posalji zadnju snimku zaslona, zadnji screenshot", "zuvo.chat.attachLatestScreenshot", "Attach latest screenshot"],
  ["attach file, attach a file, attach files, attach recent file, attach a recent file, recent files, zakaci datoteku, zakaci file, prilozi datoteku, prilozi file, nedavne datoteke, zadnje datoteke", "zuvo.chat.attachRecentFile", "Attach a recent file"],
  ["send pdf to agent, send the pdf to the agent, send pdf, send the pdf, posalji pdf agentu, posalji pdf", "zuvo.pdf.sendToAgent", "Send PDF to agent"],
  ["send pages, send pdf pages, send the pages, send some pages, posalji stranice, posalji stranice agentu", "zuvo.pdf.sendPages", "Send PDF pages to agent"],
  ["git push, push to github, push the code, gurni na github, posalji na github, push na github", "git.push", "Git push"],
  ["git pull, pull from github, povuci s githuba", "git.pull", "Git pull"],
  ["connect github, show github, spoji github, povezi github, otvori github", "github.show", "GitHub"],
  ["address bar, focus address bar, go to the address bar, adresna traka, adresa preglednika", "zuvo.browser.focusAddress", "Address bar"],
  ["browser back, back in the browser, page back, preglednik nazad, stranica nazad, nazad u pregledniku", "zuvo.browser.back", "Back"],
  ["browser forward, forward in the browser, page forward, preglednik naprijed, stranica naprijed, naprijed u pregledniku", "zuvo.browser.forward", "Forward"],
  ["open browser, new browser, open the browser, otvori preglednik, novi preglednik", "zuvo.browser.open", "Browser"],
];

// Every phrase once: a phrase listed twice keeps its first meaning.
export const PHRASES: ReadonlyMap<string, Intent> = (() => {
  const map = new Map<string, Intent>();
  for (const [phrases, intent] of BASIC) for (const phrase of list(phrases)) if (!map.has(phrase)) map.set(phrase, intent);
  for (const [phrases, id, what] of COMMANDS) {
    for (const phrase of list(phrases)) if (!map.has(phrase)) map.set(phrase, { kind: "command", id, what });
  }
  return map;
})();

export const OPEN_SITE_PHRASES = list("open site, open website, open the site, open the website, go to website, otvori stranicu, otvori sajt, idi na stranicu, idi na sajt");

export const LEADING_WORDS = list("hey forge, ok forge, okay forge, forge, zuvoforge, zuvo forge, zuvo, please, molim te, molim");
export const TRAILING_WORDS = list("please, thanks, thank you, molim te, molim, hvala");
