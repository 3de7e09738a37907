import { useLayoutEffect, useRef, useState } from "react";
import { formatBytes } from "../base/format";
import { trapTab } from "../ui/DialogHost";
import { answerApproval, useMcp } from "./mcpStore";
import type { ApprovalRequest } from "../ipc/mcpTypes";
import { hintList } from "./mcpText";
import "./mcp.css";

// The modal question for a tool call a rule sends to "ask": one request at a time, oldest first.
// Arguments too long for the event arrive cut; the dialog says so and can show them whole, so
// nothing is approved unseen.

function ArgumentsView({ request }: { request: ApprovalRequest }) {
  const [whole, setWhole] = useState(false);
  const cut = request.argumentsCut === true && typeof request.argumentsWhole === "string";
  return (
    <>
      <div className="zv-mcp-approval-args-head">
        <span>Arguments</span>
        {cut && (
          <span className="zv-mcp-warn">
            {whole ? "Shown whole" : "Cut"} ({formatBytes(request.argumentsBytes ?? 0)} in all){" "}
            <button type="button" className="zv-btn" onClick={() => setWhole((w) => !w)}>{whole ? "Show the start" : "Show all"}</button>
          </span>
        )}
      </div>
      <pre className="zv-mcp-approval-args zv-mcp-mono zv-selectable">{cut && whole ? request.argumentsWhole : request.arguments}</pre>
    </>
  );
}

export function ApprovalDialog() {
  const request = useMcp((s) => s.approvals[0]);
  const [remember, setRemember] = useState(false);
  const deny = useRef<HTMLButtonElement>(null);
  const requestId = request?.id;
  useLayoutEffect(() => {
    if (requestId === undefined) return;
    setRemember(false);
    deny.current?.focus();
  }, [requestId]);
  if (!request) return null;
  const answer = (allow: boolean, keep: boolean) => {
    setRemember(false);
    void answerApproval(request.id, allow, keep);
  };
  const hints = hintList(request.annotations);
  return (
    <div className="zv-dialog-layer zv-mcp-approval-layer">
      <div
        className="zv-dialog zv-mcp-approval"
        role="dialog"
        aria-modal="true"
        aria-label="Tool call approval"
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            answer(false, false);
          } else trapTab(e);
        }}
      >
        <div className="zv-dialog-title">Run {request.title || request.tool} from {request.serverName}?</div>
        <div className="zv-mcp-approval-body">
          <div>
            Requested by {request.requestedBy}. <span className="zv-mcp-mono">{request.fullName}</span>
          </div>
          {request.description && <div className="zv-mcp-faint">{request.description}</div>}
          {hints.length > 0 && <div>The server says the tool is {hints.join(", ")} (its own claim).</div>}
          <ArgumentsView key={request.id} request={request} />
        </div>
        <label className="zv-mcp-check">
          <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
          Remember my answer for this tool (adds a rule)
        </label>
        <div className="zv-dialog-buttons">
          <button ref={deny} type="button" className="zv-btn" onClick={() => answer(false, remember)}>Deny</button>
          <button type="button" className="zv-btn zv-btn-primary" onClick={() => answer(true, remember)}>Allow</button>
        </div>
      </div>
    </div>
  );
}
