// @vitest-environment node
import { describe, expect, it } from "vitest";
import { emptyChatModel, type ChatItem } from "../../src/chat/chatModel";
import { conversationTurns } from "../../src/chatView/conversationTurns";

const user = (text: string, local = false): ChatItem => ({ kind: "user", key: `u-${text}`, text, at: 1, local });
const reply = (text: string): ChatItem => ({ kind: "text", key: `t-${text}`, text, streaming: false });

describe("conversation turns a chat pane publishes", () => {
  it.each([
    { name: "a finished turn gives its last reply", items: [user("hi"), reply("Looking."), reply("Done.")], open: false, want: { sent: ["hi"], reply: "Done." } },
    { name: "a running turn has no reply yet", items: [user("hi"), reply("Looking.")], open: true, want: { sent: ["hi"], reply: null } },
    { name: "a message not echoed yet is not counted as sent", items: [user("hi"), reply("Done."), user("more", true)], open: false, want: { sent: ["hi"], reply: "Done." } },
    { name: "an earlier turn's reply does not answer a later message", items: [user("hi"), reply("Done."), user("again")], open: false, want: { sent: ["hi", "again"], reply: null } },
  ])("$name", ({ items, open, want }) => {
    expect(conversationTurns({ ...emptyChatModel(), items, turnOpen: open })).toEqual(want);
  });
});
