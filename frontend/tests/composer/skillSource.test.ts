// @vitest-environment node
import { afterEach, describe, expect, it } from "vitest";
import { composeMessage, type ContextChip } from "../../src/composer/contextChips";
import { setSkillSource, skillActions, withSkillText } from "../../src/composer/skillSource";

describe("skills in the composers", () => {
  afterEach(() => setSkillSource(null));

  const source = (added: string[] = []) =>
    setSkillSource({
      list: () => [{ name: "review", hint: "Reviews a change", text: 'Use the skill "review" for this.' }],
      addFromFolder: () => added.push("add"),
    });

  it("offers nothing without a source", () => {
    expect(skillActions([], () => {})).toEqual([]);
    expect(withSkillText("/review now")).toBeNull();
  });

  it("adds a skill's chip once, and its text goes with the message", () => {
    source();
    const chips: ContextChip[] = [];
    const [review, add] = skillActions(chips, (chip) => chips.push({ ...chip, id: "1" }));
    expect([review.label, review.hint, review.disabled, add.label]).toEqual(["/review", "Reviews a change", null, "Add a skill from a folder…"]);
    review.run!();
    expect(chips.map((c) => c.label)).toEqual(["Skill: review"]);
    expect(skillActions(chips, () => {})[0].disabled).toBe("Already attached");
    expect(composeMessage("Look at main.ts", chips)).toBe('Look at main.ts\n\nUse the skill "review" for this.');
  });

  it.each([
    ["/review", 'Use the skill "review" for this.'],
    ["  /review   the last commit ", 'the last commit\n\nUse the skill "review" for this.'],
    ["/reviewer please", null],
    ["/Review", null],
    ["review", null],
  ])("a chat message %j", (typed, expected) => {
    source();
    expect(withSkillText(typed)).toBe(expected);
  });
});
