// @vitest-environment node
import { describe, expect, it } from "vitest";
import { chatCommands, needsNoArgument, withSkillCommands } from "../../src/chatView/chatCommands";
import { applySuggestion, suggestionTrigger, suggestions, type SuggestionSources } from "../../src/chatView/suggestions";

const CLAUDE_INFO = {
  commands: [
    { name: "clear", description: "Clear conversation history", argumentHint: "" },
    { name: "review", description: "Review a pull request (project)", argumentHint: "<pr>" },
    { name: "compact", description: "Compact the conversation (user)", argumentHint: "<optional instructions>" },
    { name: "status", description: "The agent's own status", argumentHint: "" },
    { name: "deploy:prod", description: "Ship it (plugin)", argumentHint: "<target>" },
  ],
};

const labels = (sources: SuggestionSources, before: string) => {
  const trigger = suggestionTrigger(before);
  return trigger ? suggestions(trigger, sources).map((s) => s.label) : null;
};

describe("chat commands", () => {
  it("lists the agent's commands first, then the local ones it lacks, per engine", () => {
    expect(chatCommands("claude", CLAUDE_INFO).map((c) => `${c.name}${c.local ? "*" : ""}`)).toEqual([
      "clear", "review", "compact", "status", "deploy:prod", "permissions*", "help*", "terminal*", "exit*",
    ]);
    expect(chatCommands("codex", null).map((c) => c.name)).toEqual(["clear", "model", "effort", "permissions", "status", "help", "terminal", "exit"]);
  });

  it("drops where a command came from, and takes no entry without a name", () => {
    const info = { commands: [{ name: "/x", description: "Does x (dynamic workflow)" }, { description: "nameless" }, "junk"] };
    expect(chatCommands("claude", info).filter((c) => !c.local).map((c) => [c.name, c.description, c.hint])).toEqual([["x", "Does x", ""]]);
    expect(chatCommands("claude", CLAUDE_INFO).find((c) => c.name === "review")?.description).toBe("Review a pull request");
  });

  it.each([
    ["status", "", true],
    ["compact", "<optional instructions>", true],
    ["effort", "[low|high]", true],
    ["review", "<pr>", false],
    ["model", "<model>", true],
    ["Help", "<topic>", true],
  ])("/%s with hint %j runs without an argument: %s", (name, hint, runs) => {
    expect(needsNoArgument({ name, hint })).toBe(runs);
  });
});

describe("skills among the chat commands", () => {
  it("adds a skill whose name no command takes, which waits for the message", () => {
    const own = chatCommands("claude", { commands: [{ name: "review", description: "the agent's own" }] });
    const all = withSkillCommands(own, [{ name: "Review", hint: "a skill" }, { name: "tidy", hint: "Tidies files" }]);
    expect(all.filter((c) => c.name.toLowerCase() === "review").map((c) => c.description)).toEqual(["the agent's own"]);
    const tidy = all.find((c) => c.name === "tidy")!;
    expect([tidy.description, needsNoArgument(tidy)]).toEqual(["Tidies files", false]);
  });
});

describe("composer suggestions", () => {
  const sources: SuggestionSources = {
    commands: chatCommands("claude", CLAUDE_INFO),
    files: ["src/parser.ts", "src/main.ts", "README.md", "docs/guide/start.md", "notes/todo.md"],
    folders: ["src", "docs", "docs/guide", "notes"],
    agentName: "Claude Code",
  };

  it.each([
    ["/", ["/clear", "/review", "/compact", "/status", "/deploy:prod", "/permissions", "/help", "/terminal"]],
    ["/te", ["/terminal"]],
    ["/STATUS", ["/status"]],
    ["/deploy:", ["/deploy:prod"]],
    ["/status now", null],
    ["please /st", null],
    ["/ st", null],
    ["//", null],
  ])("after %j the commands are %j", (before, expected) => {
    expect(labels(sources, before)).toEqual(expected);
  });

  it("puts an exact name ahead of better fuzzy scores", () => {
    const commands = [{ name: "exit-plan", description: "", hint: "", local: false }, { name: "exit", description: "", hint: "", local: true }];
    expect(labels({ ...sources, commands }, "/exit")).toEqual(["/exit", "/exit-plan"]);
  });

  it.each([
    // A bare "@" opening the message: top-level folders, then files.
    ["@", ["src/", "docs/", "notes/", "src/parser.ts", "src/main.ts", "README.md", "docs/guide/start.md", "notes/todo.md"]],
    // With a query the folders are ranked too, then the files.
    ["@guide", ["docs/guide/", "docs/guide/start.md"]],
    // An "@" later in the message names files only.
    ["explain @todo", ["notes/todo.md"]],
    ["look at\n@main", ["src/main.ts"]],
    ["mail@ex", null],
    ["@src/parser.ts explain", null],
  ])("after %j the mentions are %j", (before, expected) => {
    expect(labels(sources, before)).toEqual(expected);
  });

  it("offers no folders where the agent cannot move, and at most five folder matches", () => {
    expect(labels({ ...sources, folders: [] }, "@")).toEqual(sources.files);
    const many = Array.from({ length: 9 }, (_, i) => `pkg${i}`);
    const shown = labels({ ...sources, files: ["pkg0/index.ts"], folders: many }, "@pkg");
    expect(shown).toEqual(["pkg0/", "pkg1/", "pkg2/", "pkg3/", "pkg4/", "pkg0/index.ts"]);
  });

  it("describes folders as where the agent works and inserts what each kind needs", () => {
    const items = suggestions(suggestionTrigger("@no")!, sources);
    expect(items.map((s) => [s.kind, s.detail, s.insert])).toEqual([
      ["folder", "Claude Code works in this folder", "@notes/ "],
      ["file", "", "@notes/todo.md "],
    ]);
    const command = suggestions(suggestionTrigger("/rev")!, sources)[0];
    expect([command.insert, command.runnable]).toEqual(["/review ", false]);
  });

  it.each([
    ["/te", 3, "/terminal ", 10],
    ["fix @pa then test", 7, "fix @src/parser.ts then test", 18],
    ["@pa", 3, "@src/parser.ts ", 15],
  ])("choosing in %j at %i gives %j", (text, caret, result, newCaret) => {
    const trigger = suggestionTrigger(text.slice(0, caret))!;
    const chosen = suggestions(trigger, sources)[0];
    expect(applySuggestion(text, caret, trigger, chosen)).toEqual({ text: result, caret: newCaret });
  });
});
