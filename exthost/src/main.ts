// Entry of host.cjs: connect back to ZUVOFORGE with the start's token, serve the extension API,
// and end when the connection closes.
import { connect } from "./connection";
import { Host } from "./host";
import { installVscodeModule } from "./moduleHook";
import { createApiFactory } from "./api";
import { findFiles } from "./api/workspace";

export { FrameReader, frameMessage } from "./framing";
export { Uri } from "./uri";
export { globMatches } from "./glob";

const DEACTIVATE_LIMIT_MS = 1500;

async function main(): Promise<void> {
  const port = Number(process.env.ZUVO_EXTHOST_PORT);
  const token = process.env.ZUVO_EXTHOST_TOKEN ?? "";
  if (!Number.isInteger(port) || port <= 0 || port > 65535 || !token) {
    console.error("[exthost] ZUVO_EXTHOST_PORT and ZUVO_EXTHOST_TOKEN must be set; this script is started by ZUVOFORGE.");
    process.exit(2);
  }
  let connection;
  try {
    connection = await connect(port, token);
  } catch (error) {
    console.error(`[exthost] could not connect to ZUVOFORGE: ${(error as Error).message}`);
    process.exit(1);
  }
  const host = new Host(connection.endpoint);
  const apiFor = createApiFactory(host);
  host.apiFor = apiFor;
  host.workspaceContains = async (glob) => (await findFiles(host, glob, null, 1)).length > 0;
  installVscodeModule((file) => apiFor(host.extensionOfFile(file)));
  // An extension's stray rejection is logged, never fatal to the other extensions.
  process.on("unhandledRejection", (reason) => host.log.error(`An extension left a promise rejected: ${reason instanceof Error ? reason.message : String(reason)}`));
  process.on("uncaughtException", (error) => host.log.error(`An extension threw outside any call: ${error.message}`));

  await connection.closed;
  await host.deactivateAll(DEACTIVATE_LIMIT_MS);
  process.exit(0);
}

if (require.main === module) void main();
