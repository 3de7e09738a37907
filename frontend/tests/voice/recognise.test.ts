// @vitest-environment node
import { describe, expect, it } from "vitest";
import { normalisePhrase, recognise } from "../../src/voice/recognise";
import { withSmartSpace } from "../../src/voice/smartSpacing";

describe("normalisePhrase", () => {
  it.each([
    ["Hey Forge, please open the Browser, thanks!", "open the browser"],
    ["Molim te, pošalji poruku, hvala.", "posalji poruku"],
    ["Đe si", "de si"],
    ["Don’t allow", "dont allow"],
    ["please", "please"],
    ["Zuvo Forge zuvo stop", "stop"],
  ])("%s", (spoken, phrase) => expect(normalisePhrase(spoken)).toBe(phrase));
});

describe("recognise", () => {
  it.each([
    ["Send it.", { kind: "send" }],
    ["Pošalji!", { kind: "send" }],
    ["Hey forge, send.", { kind: "send" }],
    ["Zaustavi agenta", { kind: "stop" }],
    ["Always allow", { kind: "allow", always: true }],
    ["Uvijek dozvoli.", { kind: "allow", always: true }],
    ["Odobri", { kind: "allow", always: false }],
    ["Do not allow", { kind: "deny" }],
    ["Da", { kind: "yes" }],
    ["Odustani", { kind: "no" }],
    ["Scratch that", { kind: "clear" }],
    ["Novi razgovor", { kind: "newConversation" }],
    ["Pročitaj odgovor", { kind: "read" }],
    ["Šuti", { kind: "quiet" }],
    ["Press enter", { kind: "key", key: "Enter" }],
    ["Dolje", { kind: "key", key: "ArrowDown" }],
    ["Sljedeći agent", { kind: "agent", step: 1 }],
    ["Previous agent", { kind: "agent", step: -1 }],
    ["Što mogu reći?", { kind: "help" }],
    ["New terminal", { kind: "command", id: "workbench.action.terminal.new", what: "New terminal" }],
    ["Novi Claude", { kind: "command", id: "zuvo.agent.launch.claude", what: "New Claude Code agent" }],
    ["Pošalji greške agentu", { kind: "command", id: "zuvo.browser.sendErrors", what: "Send errors to agent" }],
    ["Sakrij sve", { kind: "command", id: "zuvo.stream.toggle", what: "Stream mode" }],
    ["Command toggle word wrap.", { kind: "palette", query: "toggle word wrap" }],
    ["Naredba spremi sve", { kind: "palette", query: "spremi sve" }],
    ["Open site example dot com.", { kind: "browse", address: "example.com" }],
    ["Otvori stranicu Index točka hr", { kind: "browse", address: "Index.hr" }],
    ["Fix the failing test. Send.", { kind: "dictateAndSend", text: "Fix the failing test." }],
    ["Popravi grešku, pošalji", { kind: "dictateAndSend", text: "Popravi grešku" }],
    ["Hello, world? Send it!", { kind: "dictateAndSend", text: "Hello, world?" }],
    ["  the umbrella stays  ", { kind: "text", text: "the umbrella stays" }],
    ["…", { kind: "text", text: "…" }],
  ])("%s", (spoken, intent) => expect(recognise(spoken)).toEqual(intent));

  it("treats six words after an open-site phrase as text", () => {
    const spoken = "Open website one two three four five six";
    expect(recognise(spoken)).toEqual({ kind: "text", text: spoken });
  });
});

describe("withSmartSpace", () => {
  it.each([
    ["", "Hello", "Hello"],
    ["Hello", "world", " world"],
    ["Hello ", "world", "world"],
    ["Hello", ", world", ", world"],
    ["Hello", "… more", "… more"],
    ["call(", "x", "x"],
    ["“", "quoted", "quoted"],
    ["mail me@", "example", "example"],
    ["Hello", " world", " world"],
    ["Čemu", "služi", " služi"],
  ])("%j + %j", (before, text, inserted) => expect(withSmartSpace(before, text)).toBe(inserted));
});
