import { describe, expect, it } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";
import { attachPath } from "../../src/chatView/attachments";

// Only the workspace and the chat file store are served to the page: a video from the user's own
// folders is stored first and its copy played.

const STORED = "/data/chat-files/ab12/clip.webm";

function bridgeWhere(outside: { kind: string; message: string } | null) {
  return installFakeBridge((command, args) => {
    if (command === "media_url") {
      if (args.path !== STORED && outside) throw outside;
      return `http://127.0.0.1:9/media/${encodeURIComponent(String(args.path))}`;
    }
    if (command === "chat_file_from_path") return { path: STORED, name: "clip.webm", size: 10, kind: "video", mediaType: "video/webm", copied: true, text: null, textChars: 0, textLines: 0, textPath: null, parts: null };
    return null;
  });
}

describe("a video handed over by its path", () => {
  it.each([
    ["outside the workspace", failure("OutsideWorkspace", "path is outside the open workspace: /home/u/Videos/clip.webm")],
    ["with no workspace open", failure("NoWorkspace", "no workspace is open")],
  ])("%s plays from its stored copy", async (_where, refusal) => {
    const bridge = bridgeWhere(refusal);
    const added = await attachPath("/home/u/Videos/clip.webm", [], "claude", "Claude Code", () => {});
    expect(added).toMatchObject({ attachment: { kind: "video", name: "clip.webm", src: `http://127.0.0.1:9/media/${encodeURIComponent(STORED)}` } });
    expect(bridge.argsOf("chat_file_from_path")).toEqual([{ path: "/home/u/Videos/clip.webm" }]);
  });

  it("in the workspace plays from where it is, and is not copied", async () => {
    const bridge = bridgeWhere(null);
    const added = await attachPath("/w/clip.webm", [], "claude", "Claude Code", () => {});
    expect(added).toMatchObject({ attachment: { src: `http://127.0.0.1:9/media/${encodeURIComponent("/w/clip.webm")}` } });
    expect(bridge.argsOf("chat_file_from_path")).toEqual([]);
  });

  it("that cannot be read for another reason fails with that reason, nothing stored", async () => {
    const bridge = bridgeWhere(failure("NotFound", "/w/gone.webm"));
    await expect(attachPath("/w/gone.webm", [], "claude", "Claude Code", () => {})).rejects.toMatchObject({ kind: "NotFound" });
    expect(bridge.argsOf("chat_file_from_path")).toEqual([]);
  });
});
