// @vitest-environment node
import { describe, expect, it } from "vitest";
import { folderDecision } from "../../src/chatView/chatFolder";

const FOLDERS = ["src", "src/parser", "docs", "my app"];

describe("an @folder message in the chat", () => {
  it.each([
    ["@src fix the test", null, { kind: "elsewhere", folder: "/w/src", relative: "src", name: "src", rest: "fix the test" }],
    ["@src/parser tidy it", null, { kind: "elsewhere", folder: "/w/src/parser", relative: "src/parser", name: "parser", rest: "tidy it" }],
    ["@MyApp ,; build", null, { kind: "elsewhere", folder: "/w/my app", relative: "my app", name: "my app", rest: "build" }],
    ["@src/ look", "/w/src/", { kind: "here", rest: "look" }],
    ["@docs", "/w/docs", { kind: "here", rest: "" }],
    // A file under a folder is a mention, not a move; so is an unknown name or a bare "@".
    ["@src/parser.ts explain this", null, { kind: "none" }],
    ["@nowhere do it", null, { kind: "none" }],
    ["@ src", null, { kind: "none" }],
    ["please @src", null, { kind: "none" }],
  ])("%j (agent in %j)", (text, cwd, decision) => {
    expect(folderDecision(text, FOLDERS, "/w/", cwd)).toEqual(decision);
  });
});
