import { Endpoint, type HostMessage } from "../../src/exthost/endpoint";

// Two endpoints wired to each other: `workbench` has the bridges installed, `host` plays the host.

export function endpointPair(): { workbench: Endpoint; host: Endpoint; logs: string[] } {
  const logs: string[] = [];
  const log = (level: string, text: string) => logs.push(`[${level}] ${text}`);
  let host: Endpoint | null = null;
  const deliver = (to: () => Endpoint | null) => async (messages: string[]) => {
    for (const text of messages) to()?.receive(JSON.parse(text) as HostMessage);
  };
  const workbench = new Endpoint(deliver(() => host), log);
  host = new Endpoint(deliver(() => workbench), log);
  return { workbench, host, logs };
}

export const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
