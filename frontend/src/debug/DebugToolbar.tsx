import { CirclePause, CirclePlay, RotateCw, Square, StepForward, ArrowDownToLine, ArrowUpFromLine } from "lucide-react";
import type { ComponentType } from "react";
import { commands } from "../commands/registry";
import { useDebug } from "./debugStore";
import "./debug.css";

// The floating toolbar while a session is active; Browser panes cut it out of their pages.

function ToolButton({ id, label, Icon, enabled = true }: { id: string; label: string; Icon: ComponentType<{ size?: number }>; enabled?: boolean }) {
  const key = commands.get(id)?.keybinding;
  const title = key ? `${label} (${key.replace(/\b\w/g, (c) => c.toUpperCase())})` : label;
  return (
    <button type="button" className="zv-icon-btn" title={title} aria-label={label} disabled={!enabled} onClick={() => void commands.runById(id)}>
      <Icon size={15} />
    </button>
  );
}

export function DebugToolbar() {
  const state = useDebug((s) => s.sessions.find((x) => x.id === s.activeId)?.state ?? null);
  if (state === null || state === "terminated") return null;
  const stopped = state === "stopped";
  return (
    <div className="zv-debug-toolbar" role="toolbar" aria-label="Debug" data-zuvo-over-page="">
      {stopped ? <ToolButton id="workbench.action.debug.continue" label="Continue" Icon={CirclePlay} />
        : <ToolButton id="workbench.action.debug.pause" label="Pause" Icon={CirclePause} enabled={state === "running"} />}
      <ToolButton id="workbench.action.debug.stepOver" label="Step Over" Icon={StepForward} enabled={stopped} />
      <ToolButton id="workbench.action.debug.stepInto" label="Step Into" Icon={ArrowDownToLine} enabled={stopped} />
      <ToolButton id="workbench.action.debug.stepOut" label="Step Out" Icon={ArrowUpFromLine} enabled={stopped} />
      <span className="zv-sep" />
      <ToolButton id="workbench.action.debug.restart" label="Restart" Icon={RotateCw} />
      <ToolButton id="workbench.action.debug.stop" label="Stop" Icon={Square} />
    </div>
  );
}
