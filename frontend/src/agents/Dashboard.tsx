import { Download, FilePlus, FolderOpen, Globe, Layers, Rocket, SquareTerminal, Users } from "lucide-react";
import { useEffect, useState, type ComponentType, type ReactNode } from "react";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { api } from "../ipc/api";
import type { RecentProject } from "../ipc/types";
import { samePath } from "../base/pathKeys";
import type { AgentInfo } from "../sessions/types";
import { useSessions } from "../sessions/useSessions";
import { ProductMark } from "../ui/ProductMark";
import { ui } from "../ui/useUi";
import { openWorkspace } from "../workspace/workspace";
import { useWorkspace } from "../workspace/workspaceStore";
import { sideViewContent } from "../ui/sideViews";
import { plainInstallCommand, runInstallCommand } from "../services/installCommand";
import { signInText, useInstalledAgents, versionText } from "../services/installedAgents";
import { launchTeammate } from "./launchAgents";
import { quickLaunch } from "../services/agentLauncher";
import { presetCountLabel, SESSION_PRESETS, SWARM_COUNT } from "./presets";
import { EngineDot } from "./StatusIcon";
import { loadTeam, useTeam } from "../services/teamStore";
import "./agents.css";
import { visibleText } from "../base/visibleText";

// What the empty dock shows: how to start, recent folders, the installed agents and the team.

const RECENT_SHOWN = 6;
const TEAM_SHOWN = 8;
const NODE_SITE = "https://nodejs.org";

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="zv-dash-block" data-block={title}>
      <h2 className="zv-section-title">{title}</h2>
      {children}
    </section>
  );
}

function CommandLink({ id, label, Icon }: { id: string; label: string; Icon: ComponentType<{ size?: number }> }) {
  const chord = commands.effectiveChord(id);
  if (!commands.get(id)) return null;
  return (
    <button type="button" className="zv-dash-link" disabled={!commands.available(id)} onClick={() => void commands.runById(id)}>
      <Icon size={15} />
      <span>{label}</span>
      {chord && <kbd className="zv-faint">{commands.chordLabel(chord)}</kbd>}
    </button>
  );
}

function installAgent(agent: AgentInfo, command: string): Promise<void> {
  return runInstallCommand(agent.name, command, "When it has finished, sign in as it asks and press Check Again.");
}

function GetAnAgent({ agents }: { agents: AgentInfo[] }) {
  return (
    <div className="zv-dash-get">
      <p>ZUVOFORGE runs the coding agents you install yourself, under your own accounts. Install one, sign in as it asks, then check again.</p>
      <ul className="zv-dash-hints">
        {agents.map((a) => {
          const command = plainInstallCommand(a.installHint);
          return (
            <li key={a.id} data-agent={a.id}>
              <EngineDot agentId={a.id} />
              <b>{a.name}</b>
              <code className="zv-selectable">{a.installHint ?? "no install instructions"}</code>
              {command && (
                <button type="button" className="zv-btn" title={`Runs ${command} in a terminal`} onClick={() => void installAgent(a, command)}>
                  <Download size={13} /> Install
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <p className="zv-faint">The npm commands need Node.js ({NODE_SITE}).</p>
      <button type="button" className="zv-btn" onClick={() => void useSessions.detectAgents(true)}>Check Again</button>
    </div>
  );
}

function AgentsBlock({ detected, installed }: { detected: AgentInfo[] | null; installed: AgentInfo[] }) {
  if (detected === null) return <div className="zv-faint">Detecting installed CLI agents…</div>;
  if (installed.length === 0) return <GetAnAgent agents={detected} />;
  return (
    <div className="zv-dash-agents">
      {installed.map((a) => (
        <button key={a.id} type="button" className="zv-dash-link" data-agent={a.id} onClick={() => void quickLaunch(a)}>
          <EngineDot agentId={a.id} />
          <span className="zv-dash-name">New {a.name}</span>
          <span className="zv-faint">{versionText(a.version)} · {signInText(a.auth)}</span>
        </button>
      ))}
      <div className="zv-dash-presets">
        {SESSION_PRESETS.map((p) => (
          <button key={p.key} type="button" className="zv-dash-link" title={p.description} onClick={() => ui.openLauncher(p.count)}>
            <Rocket size={15} />
            <span>{p.label}: {presetCountLabel(p)}</span>
          </button>
        ))}
        <button type="button" className="zv-dash-link" onClick={() => ui.openLauncher(SWARM_COUNT, true)}>
          <Layers size={15} />
          <span>Swarm: several agents on one objective</span>
        </button>
      </div>
    </div>
  );
}

function TeamBlock({ installed }: { installed: AgentInfo[] }) {
  const teammates = useTeam((s) => s.teammates) ?? [];
  return (
    <div className="zv-dash-team">
      {teammates.length === 0 && <div className="zv-faint">No teammates yet: named agents with a role, a brief and a starting folder.</div>}
      {teammates.slice(0, TEAM_SHOWN).map((t) => {
        const missing = !installed.some((a) => a.id === t.engine);
        return (
          <button key={t.id} type="button" className="zv-dash-link" disabled={missing} title={missing ? "Engine not installed" : `Launch ${t.name}`} onClick={() => void launchTeammate(t)}>
            <EngineDot agentId={t.engine} />
            <span>{t.name}</span>
            <span className="zv-faint">{t.role}</span>
          </button>
        );
      })}
      <CommandLink id="zuvo.team.new" label="New Teammate…" Icon={Users} />
      {teammates.length > 0 && sideViewContent("team") && <CommandLink id="zuvo.view.team" label="Show Team" Icon={Users} />}
    </div>
  );
}

export function Dashboard() {
  useRegistryVersion();
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  const { detected, installed } = useInstalledAgents();
  const [recent, setRecent] = useState<RecentProject[] | null>(null);
  useEffect(() => {
    void useSessions.detectAgents(false);
    void loadTeam();
    void api.workspace.recentList().then(setRecent, () => setRecent([]));
  }, []);
  return (
    <div className="zv-dashboard" data-dashboard="">
      <header className="zv-dash-head">
        <ProductMark size={36} />
        <div>
          <h1>ZUVOFORGE</h1>
          <div className="zv-faint zv-selectable">{root ?? "Agents, editor and terminals, side by side"}</div>
        </div>
      </header>
      <div className="zv-dash-columns">
        <div className="zv-dash-column">
          <Block title="Start">
            {root !== null && <CommandLink id="workbench.action.files.newUntitledFile" label="New File…" Icon={FilePlus} />}
            <CommandLink id="workbench.action.files.openFolder" label={root !== null ? "Open Another Folder…" : "Open Folder…"} Icon={FolderOpen} />
            <CommandLink id="workbench.action.terminal.new" label="New Terminal" Icon={SquareTerminal} />
            <CommandLink id="zuvo.browser.open" label="Open Browser" Icon={Globe} />
          </Block>
          <Block title="Recent">
            {recent !== null && recent.length === 0 && <div className="zv-faint">No recent folders.</div>}
            {(recent ?? []).slice(0, RECENT_SHOWN).map((r) => (
              <button key={r.path} type="button" className="zv-dash-link zv-dash-recent" disabled={root !== null && samePath(r.path, root)} title={visibleText(r.path)}
                onClick={() => void openWorkspace([r.path])}>
                <span>{visibleText(r.name)}</span>
                <span className="zv-faint">{visibleText(r.path)}</span>
              </button>
            ))}
          </Block>
        </div>
        <div className="zv-dash-column">
          <Block title="Agents">
            <AgentsBlock detected={detected} installed={installed} />
          </Block>
          {installed.length > 0 && (
            <Block title="Team">
              <TeamBlock installed={installed} />
            </Block>
          )}
        </div>
      </div>
    </div>
  );
}
