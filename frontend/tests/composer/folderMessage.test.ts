// @vitest-environment node
import { describe, expect, it } from "vitest";
import { matchFolderMessage, relativeFolders } from "../../src/composer/folderMessage";

const FOLDERS = ["src", "src/parser", "packages/web-app", "My Docs", "api"];

describe("message to a folder", () => {
  it.each([
    ["@api add a health check", { folder: "api", rest: "add a health check" }],
    ["@api", { folder: "api", rest: "" }],
    ["@api/ add it", { folder: "api", rest: "add it" }],
    ["@API: add it", null],
    ["@API , ; add it", { folder: "api", rest: "add it" }],
    ["@packages\\webapp run the tests", { folder: "packages/web-app", rest: "run the tests" }],
    ["@Packages/Web_App. lint", null],
    ["@my docs summarise", { folder: "My Docs", rest: "summarise" }],
    ["@mydocs summarise", { folder: "My Docs", rest: "summarise" }],
    ["@src/parser fix the bug", { folder: "src/parser", rest: "fix the bug" }],
    ["@src fix the bug", { folder: "src", rest: "fix the bug" }],
    ["@src/parser.ts explain", null],
    ["@src/lexer.ts explain", null],
    ["@apis list them", null],
    ["@ api list them", null],
    ["api add it", null],
    ["please look at @api", null],
  ])("%s", (text, expected) => {
    expect(matchFolderMessage(text, FOLDERS)).toEqual(expected);
  });

  it("the longest of several matching folders wins whatever the listing order", () => {
    expect(matchFolderMessage("@src/parser go", ["src/parser", "src"])?.folder).toBe("src/parser");
    expect(matchFolderMessage("@src/parser go", ["src", "src/parser"])?.folder).toBe("src/parser");
  });

  it("takes listed folders relative to the root and drops those outside it", () => {
    expect(relativeFolders("/home/u/proj/", ["/home/u/proj/src", "/home/u/proj/src/a b", "/home/u/project2/x", "docs"])).toEqual(["src", "src/a b", "docs"]);
  });
});
