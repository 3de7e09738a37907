// The reference of tools_call_bench: the protocol SDK's own Client on server-everything over stdio,
// driven line by line from standard input so the bench can alternate it with its own calls.
//   "calls <n>"  n echo calls; answers a JSON array of each call's milliseconds
//   "start"      connect plus listTools on a fresh client; answers its milliseconds
// Timing is taken here, around the SDK's calls alone, so the pipe to the bench is not counted.
import { createInterface } from "node:readline";
import { join } from "node:path";

const fixtures = join(import.meta.dirname, "..", "tests", "fixtures", "mcp");
const sdk = join(fixtures, "node_modules", "@modelcontextprotocol", "sdk", "dist", "esm", "client");
const { Client } = await import(join(sdk, "index.js"));
const { StdioClientTransport } = await import(join(sdk, "stdio.js"));
const everything = join(fixtures, "node_modules", ".bin", "mcp-server-everything");

const connected = async () => {
  const client = new Client({ name: "bench", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command: everything, args: ["stdio"], stderr: "ignore" }));
  return client;
};

const client = await connected();
let sequence = 0;
const call = async () => {
  const message = `sdk ${sequence++}`;
  const answer = await client.callTool({ name: "echo", arguments: { message } });
  if (answer.content?.[0]?.text !== `Echo: ${message}`) throw new Error(`callTool: ${JSON.stringify(answer)}`);
};

console.log("ready");
for await (const line of createInterface({ input: process.stdin })) {
  const [word, count] = line.trim().split(" ");
  if (word === "calls") {
    const samples = [];
    for (let i = 0; i < Number(count); i++) {
      const started = performance.now();
      await call();
      samples.push(performance.now() - started);
    }
    console.log(JSON.stringify(samples));
  } else if (word === "start") {
    const started = performance.now();
    const fresh = await connected();
    const listed = await fresh.listTools();
    const took = performance.now() - started;
    await fresh.close();
    if (listed.tools.length === 0) throw new Error("no tools");
    console.log(JSON.stringify(took));
  } else {
    break;
  }
}
await client.close();
