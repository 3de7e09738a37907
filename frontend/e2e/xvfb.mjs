// An X server of its own for a test or bench that shows the real window.
import { execFileSync, spawn } from "node:child_process";

/** Why a test of the real window cannot run here (no program named, or `tools` missing), else false. */
export function realWindowSkip(tools = ["Xvfb"]) {
  if (!process.env.ZUVO_BINARY) return "ZUVO_BINARY is not set";
  const missing = tools.filter((tool) => {
    try {
      execFileSync("sh", ["-c", `command -v ${tool}`], { stdio: "ignore" });
      return false;
    } catch {
      return true;
    }
  });
  return missing.length ? `missing ${missing.join(", ")}` : false;
}

/**
 * Starts Xvfb on a display it picks itself and names on a pipe: a number picked here may belong to
 * another server, whose windows the caller would then look at, or whose socket it would take for
 * its own while its own server failed to start. `display()` is the display once named, else null.
 */
export function startXvfb(screen = "1280x1024x24") {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let named = "";
  let errors = "";
  server.stdio[3].on("data", (chunk) => (named += chunk));
  server.stderr.on("data", (chunk) => (errors += chunk));
  const display = () => {
    if (server.exitCode !== null) throw new Error(`Xvfb ended (${server.exitCode}):\n${errors.slice(-2000)}`);
    return /^\d+\n/.test(named) ? `:${named.trim()}` : null;
  };
  return { server, display };
}
