// @vitest-environment node
import { describe, expect, it } from "vitest";
import { parsePageList } from "../../src/panes/pdf/pdfFormat";

const INVALID = "Pages from 1 to 10, as 2-4, 7";

describe("the pages chosen to send from a PDF", () => {
  it.each([
    ["1", [1]],
    ["2-4, 7", [2, 3, 4, 7]],
    ["2–4;7 9", [2, 3, 4, 7, 9]],
    ["  3 , 3,2-3 ", [3, 2]],
    ["8-99", [8, 9, 10]],
    ["10", [10]],
    ["1-8", [1, 2, 3, 4, 5, 6, 7, 8]],
    ["1-9", "At most 8 pages go with one message"],
    ["1-4 6-10", "At most 8 pages go with one message"],
    ["0", INVALID],
    ["11", INVALID],
    ["11-12", INVALID],
    ["4-2", INVALID],
    ["-3", INVALID],
    ["2-", INVALID],
    ["two", INVALID],
    ["1.5", INVALID],
    ["", INVALID],
    ["1-2-3", INVALID],
  ])("%j", (text, expected) => {
    expect(parsePageList(text, 10)).toEqual(expected);
  });
});
