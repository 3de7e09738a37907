// @vitest-environment node
import { describe, expect, it } from "vitest";
import { actionText, contributionsText, fenceFor, scopeLabel, skillMessageText } from "../../src/plugins/pluginText";
import { manifest, skill } from "./fixtures";

describe("skillMessageText", () => {
  it("puts the instructions inline in a markdown fence, with the description and the files' folder", () => {
    const text = skillMessageText(skill("review", { description: "Reviews\n  a   change", files: 2, body: "\n  Read the diff.\n" }));
    expect(text).toBe(
      'Use the skill "review" (Reviews a change) for this. Its instructions:\nThe files it mentions are in /data/skills/review.\n```markdown\nRead the diff.\n```',
    );
  });

  it.each([
    ["at 6000 characters the body goes inline", "é".repeat(6000), false, "inline"],
    ["over 6000 characters the message points to SKILL.md", "é".repeat(6001), false, "pointer"],
    ["a body the back end cut goes by its path", "short", true, "pointer"],
    ["7000 characters go by its path", "x".repeat(7000), false, "pointer"],
  ])("%s", (_name, body, truncated, expected) => {
    const text = skillMessageText(skill("long", { body, truncated, files: 1 }));
    if (expected === "pointer") {
      expect(text).toBe('Use the skill "long" for this. Read its instructions in /data/skills/long/SKILL.md before you start. The files it mentions are in /data/skills/long.');
    } else {
      expect(text.startsWith('Use the skill "long" for this. Its instructions:\nThe files it mentions are in /data/skills/long.\n```markdown\n')).toBe(true);
      expect(text.endsWith(`${body}\n\`\`\``)).toBe(true);
    }
  });

  it.each([
    ["no backticks", "plain", "```"],
    ["a run of two", "a `` b", "```"],
    ["a fenced block inside", "```sh\nls\n```", "````"],
    ["five backticks", "a ````` b", "``````"],
  ])("fences a body with %s one longer than its longest run", (_name, body, fence) => {
    expect(fenceFor(body)).toBe(fence);
    expect(skillMessageText(skill("f", { body })).endsWith(`\n${fence}markdown\n${body}\n${fence}`)).toBe(true);
  });
});

describe("plugin texts", () => {
  it("counts the non-zero contributions, singular for one", () => {
    const m = manifest("p", [{ id: "p.a", title: "A", action: { type: "notify", message: "hi", level: null } }], {
      panes: [{ id: "x", title: "X", html: "x.html" }, { id: "y", title: "Y", html: "y.html" }],
    });
    expect(contributionsText(m, 1)).toBe("1 command, 2 panes, 1 skill");
    expect(contributionsText(manifest("q"), 0)).toBe("no contributions");
    expect(contributionsText(null, 3)).toBe("3 skills");
  });

  it("says what each action does", () => {
    expect(
      [
        actionText({ type: "notify", message: "Hello", level: "warning" }),
        actionText({ type: "openPane", pane: "main" }),
        actionText({ type: "openUrl", url: "https://example.org" }),
        actionText({ type: "runInTerminal", command: "make", cwd: "plugin" }),
        actionText({ type: "callTool", server: "everything", tool: "echo", arguments: null }),
        actionText({ type: "command", command: "p.other" }),
      ],
    ).toEqual([
      "Shows “Hello”",
      "Opens the pane main",
      "Opens https://example.org in a browser pane",
      "Runs “make” in a new terminal (asks first)",
      "Calls the MCP tool echo of everything (through the permission rules)",
      "Runs the command p.other",
    ]);
  });

  it("labels the three scopes of skills", () => {
    const names: Record<string, string> = { tools: "Tool Kit" };
    expect(scopeLabel({ source: "user", pluginId: null })).toBe("Your skills");
    expect(scopeLabel({ source: "workspace", pluginId: null })).toBe("This folder");
    expect(scopeLabel({ source: "plugin", pluginId: "tools" }, (id) => names[id])).toBe("Plugin Tool Kit");
    expect(scopeLabel({ source: "plugin", pluginId: "gone" }, (id) => names[id])).toBe("Plugin gone");
  });
});
