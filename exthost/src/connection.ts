// The loopback connection to the program: the first frame carries the start's token, every later
// frame is one message of the endpoint.
import * as net from "node:net";
import { FrameReader, MAX_BODY_BYTES, frameMessage } from "./framing";
import { Endpoint, Message } from "./rpc";

export interface Connection {
  endpoint: Endpoint;
  /** Settles once the socket has closed, for whatever reason. */
  closed: Promise<void>;
  close(): void;
}

export function connect(port: number, token: string): Promise<Connection> {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    socket.setNoDelay(true);
    const reader = new FrameReader();
    const endpoint = new Endpoint((message) => {
      const body = JSON.stringify(message);
      // The program ends the connection on a larger frame, so such a message is refused here.
      if (Buffer.byteLength(body, "utf8") > MAX_BODY_BYTES) throw new Error("The message is larger than the 64 MiB the connection to ZUVOFORGE carries.");
      socket.write(frameMessage(body));
    });
    let settleClosed: () => void = () => {};
    const closed = new Promise<void>((done) => (settleClosed = done));

    socket.once("connect", () => {
      socket.write(frameMessage(JSON.stringify({ token })));
      resolve({ endpoint, closed, close: () => socket.destroy() });
    });
    socket.on("data", (chunk: Buffer) => {
      let bodies: string[];
      try {
        bodies = reader.push(chunk);
      } catch (error) {
        console.error(`[exthost] connection: ${(error as Error).message}`);
        socket.destroy();
        return;
      }
      for (const body of bodies) {
        let message: Message;
        try {
          message = JSON.parse(body);
        } catch {
          console.error("[exthost] connection: a message that is not JSON was skipped");
          continue;
        }
        if (message && typeof message === "object") endpoint.receive(message);
      }
    });
    // Errors after the connection stood end in "close"; before, they fail the start.
    socket.on("error", (error) => {
      if (socket.connecting) reject(error);
    });
    socket.once("close", () => {
      endpoint.close(new Error("The connection to ZUVOFORGE closed"));
      settleClosed();
    });
  });
}
