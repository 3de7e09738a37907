import { Zap } from "lucide-react";
import { statusLabel, useHostState } from "../services/extensions/hostState";

/** An installed extension's activation as the extension host last reported it, after `lead` when there is one. */
export function HostStatusMark({ extId, lead }: { extId: string; lead?: string }) {
  const status = useHostState((s) => s.statuses[extId.toLowerCase()]);
  const label = statusLabel(status);
  if (!label) return null;
  const failed = status?.state === "failed" || status?.restricted === true;
  return (
    <>
      {lead}
      <span className={`zv-ext-faint${failed ? " zv-ext-host-problem" : ""}`} data-host-status={status?.restricted ? "restricted" : status?.state} title={status?.reason ? `Activated by ${status.reason}` : label}>
        {label}
      </span>
    </>
  );
}

/** The row's compact mark: a lightning and the time once active, a dot when failed, incompatible or restricted. */
export function RuntimeMark({ extId }: { extId: string }) {
  const status = useHostState((s) => s.statuses[extId.toLowerCase()]);
  if (!status) return null;
  if (status.restricted) return <span className="zv-ext-runtime zv-ext-runtime-restricted" data-host-status="restricted" title="Restricted Mode: it runs once you trust this folder">●</span>;
  if (status.state === "failed") return <span className="zv-ext-runtime zv-ext-runtime-failed" data-host-status="failed" title={`Activation failed: ${status.error ?? "unknown error"}`}>●</span>;
  if (status.state === "incompatible") return <span className="zv-ext-runtime zv-ext-runtime-incompatible" data-host-status="incompatible" title={status.error ?? "Made for a newer VS Code."}>●</span>;
  if (status.state !== "active" || status.activationMs === undefined) return null;
  return (
    <span className="zv-ext-runtime zv-ext-faint" data-host-status="active" title={`Activated in ${status.activationMs} ms${status.reason ? ` (${status.reason})` : ""}`}>
      <Zap size={11} />{status.activationMs}ms
    </span>
  );
}
