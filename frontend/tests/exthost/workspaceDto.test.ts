// @vitest-environment node
import { describe, expect, it } from "vitest";
import { hostFileUri, themeKind, workspaceDto, workspaceId } from "../../src/exthost/workspaceDto";

// How the workspace and the theme are described to the host.

describe("hostFileUri", () => {
  it.each([
    ["/home/u/proj", "file:///home/u/proj"],
    ["/home/u/my proj/a#b?.c", "file:///home/u/my%20proj/a%23b%3F.c"],
    ["/x/it's (1)!*", "file:///x/it%27s%20%281%29%21%2A"],
    ["/x/Ünï", "file:///x/%C3%9Cn%C3%AF"],
    ["rel/a", "file:///rel/a"],
  ])("%s → %s", (path, uri) => {
    expect(hostFileUri(path)).toBe(uri);
  });
});

describe("workspaceId", () => {
  it("is 16 hex digits, the same for the same roots whatever their case or slashes, and differs with order or roots", () => {
    const id = workspaceId(["/home/u/A", "/srv/b"]);
    expect(id).toMatch(/^[0-9a-f]{16}$/);
    expect(workspaceId(["/HOME/u/a", "\\srv\\b"])).toBe(id);
    expect(workspaceId(["/srv/b", "/home/u/A"])).not.toBe(id);
    expect(workspaceId(["/home/u/A"])).not.toBe(id);
  });

  it("starts from the FNV offsets, so no roots give both seeds", () => {
    expect(workspaceId([])).toBe("811c9dc501000193");
  });
});

describe("workspaceDto", () => {
  it("describes no workspace as trusted with no id", () => {
    expect(workspaceDto([], false)).toEqual({ id: null, name: null, folders: [], trusted: true });
  });

  it("names the first root and lists every root as a URI with its index", () => {
    expect(workspaceDto(["/w/app/", "/w/lib"], false)).toEqual({
      id: workspaceId(["/w/app/", "/w/lib"]),
      name: "app",
      folders: [{ uri: "file:///w/app/", name: "app", index: 0 }, { uri: "file:///w/lib", name: "lib", index: 1 }],
      trusted: false,
    });
  });
});

describe("themeKind", () => {
  it.each([["Dark Modern", 2], ["Light+", 1], ["High Contrast", 3], ["High Contrast Light", 4], ["midnight", 2]])("%s → %d", (name, kind) => {
    expect(themeKind(name)).toBe(kind);
  });
});
