import { test } from "node:test";
import assert from "node:assert/strict";
import { FrameReader, frameMessage } from "./support/fakeFrontEnd.mjs";

const MiB = 1024 * 1024;

function read(bytes) {
  const reader = new FrameReader();
  return reader.push(Buffer.isBuffer(bytes) ? bytes : Buffer.from(bytes, "latin1"));
}

test("frames are read as the header announces", () => {
  const cases = [
    ["CR LF line ends", "Content-Length: 3\r\n\r\nabc", ["abc"]],
    ["bare LF line ends", "Content-Length: 3\n\nabc", ["abc"]],
    ["lower-case name, space before the colon", "content-length : 3\r\n\r\nabc", ["abc"]],
    ["no space after the colon, capitals", "CONTENT-LENGTH:3\r\n\r\nabc", ["abc"]],
    ["a leading plus", "Content-Length: +3\r\n\r\nabc", ["abc"]],
    ["the last valid length counts", "Content-Length: 5\r\nContent-Length: 3\r\n\r\nabc", ["abc"]],
    ["other headers are ignored", "Content-Type: x\r\nContent-Length: 3\r\n\r\nabc", ["abc"]],
    ["empty lines before the header are skipped", "\r\n\r\nContent-Length: 3\r\n\r\nabc", ["abc"]],
    ["a zero length, then the next frame", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nx", ["", "x"]],
    ["an unparsable value cancels a valid one", "Content-Length: 5\r\nContent-Length: 5x\r\n\r\nContent-Length: 1\r\n\r\ny", ["y"]],
    ["a negative value gives no length", "Content-Length: -1\r\n\r\n", []],
    ["a hexadecimal value gives no length", "Content-Length: 0x3\r\n\r\n", []],
    ["an unfinished body waits", "Content-Length: 10\r\n\r\nabcd", []],
  ];
  for (const [name, bytes, bodies] of cases) assert.deepEqual(read(bytes), bodies, name);
});

test("faults of the framing are refused with their reason", () => {
  const cases = [
    ["a length above 64 MiB", `Content-Length: ${64 * MiB + 1}\r\n\r\n`, /too large/],
    ["a header line that never ends", "X".repeat(9000), /header line too long/],
    ["header lines without end", "X-A: 1\r\n".repeat(100), /too many header lines/],
    ["a body that is not UTF-8", Buffer.concat([Buffer.from("Content-Length: 2\r\n\r\n"), Buffer.from([0xc3, 0x28])]), /not valid UTF-8/],
    ["a header line that is not UTF-8", Buffer.concat([Buffer.from([0xc3, 0x28]), Buffer.from("\r\n")]), /not valid UTF-8/],
  ];
  for (const [name, bytes, error] of cases) assert.throws(() => read(bytes), error, name);
  assert.doesNotThrow(() => read(`Content-Length: ${64 * MiB}\r\n\r\n`), "exactly 64 MiB is allowed");
});

test("a stream cut at every byte boundary gives the same messages", () => {
  const bodies = ['{"t":"n","m":"log","a":["info","é ✓ 𝄞"]}', "", '{"x":[1,2,3]}'];
  const stream = Buffer.concat(bodies.map(frameMessage));
  for (let cut = 0; cut <= stream.length; cut++) {
    const reader = new FrameReader();
    const got = [...reader.push(stream.subarray(0, cut)), ...reader.push(stream.subarray(cut))];
    assert.deepEqual(got, bodies, `cut at ${cut}`);
  }
  assert.equal(frameMessage("é").toString("latin1").split("\r\n")[0], "Content-Length: 2");
});
