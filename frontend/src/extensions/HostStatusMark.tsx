import { statusLabel, useHostState } from "./hostState";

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
