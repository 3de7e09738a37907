import { BadgeCheck, Star } from "lucide-react";
import { useEffect, useState } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { ExtensionDetails as Details, InstalledExtension } from "../ipc/types";
import { setDisabled, useExtensions } from "../settings/prefs";
import { openMenuAt } from "../ui/contextMenu";
import { useWidth } from "../ui/useWidth";
import { installedAddOn, marketAddOn, type AddOn } from "./addOn";
import { AddOnIcon } from "./AddOnIcon";
import { addOnMenu, openExternal, openVsxPage } from "./addOnMenu";
import { featureRows, supportOf, SUPPORT_TEXT } from "./features";
import { downloadsText } from "./format";
import { ReadmeView } from "./ReadmeView";
import { themeActions } from "./themeActions";
import { install, uninstall, useVsix, vsixId } from "../services/extensions/vsixStore";
import { HostStatusMark } from "./HostStatusMark";
import { detailsIconSize } from "./ToolHeader";

// The details pane of an editor extension: header with its actions, the support line, and the
// tabs Details, Features, Changelog and Dependencies beside the facts column.

async function firstReadable(id: string, names: string[]): Promise<string | null> {
  for (const path of names) {
    try {
      return await api.extensions.extReadText({ id, path });
    } catch {
      // The next spelling, if any.
    }
  }
  return null;
}

interface Loaded {
  details: Details | null;
  error: string | null;
  readme: string | null;
  changelog: string | null;
  done: boolean;
}

function useExtensionDetails(extId: string, installed: InstalledExtension | undefined): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ details: null, error: null, readme: null, changelog: null, done: false });
  const installedDir = installed?.dir;
  useEffect(() => {
    let live = true;
    setLoaded({ details: null, error: null, readme: null, changelog: null, done: false });
    const details = api.extensions.extDetails({ id: extId }).then(
      (d) => ({ details: d, error: null }),
      (e) => ({ details: null, error: errorMessage(e) }),
    );
    const files = installedDir
      ? Promise.all([firstReadable(extId, ["README.md", "readme.md", "Readme.md"]), firstReadable(extId, ["CHANGELOG.md", "changelog.md"])])
      : Promise.resolve([null, null] as const);
    void Promise.all([details, files]).then(([d, [readme, changelog]]) => {
      if (live) setLoaded({ ...d, readme, changelog, done: true });
    });
    return () => {
      live = false;
    };
  }, [extId, installedDir]);
  return loaded;
}

const BUSY = { installing: "Installing…", updating: "Updating…", uninstalling: "Uninstalling…" } as const;

function Stars({ rating, reviews }: { rating: number; reviews: number }) {
  const filled = Math.round(rating);
  return (
    <span className="zv-ext-stars" title={`${rating.toFixed(1)} out of 5 (${reviews} reviews)`}>
      {[1, 2, 3, 4, 5].map((n) => <Star key={n} size={12} className={n <= filled ? "zv-ext-star-on" : "zv-ext-star-off"} />)} ({reviews})
    </span>
  );
}

type Tab = "details" | "features" | "changelog" | "dependencies";

export function ExtensionDetailsPane({ params }: PaneProps) {
  const id = typeof params.id === "string" ? params.id : "";
  const extId = typeof params.extId === "string" ? params.extId : id.replace(/^ext:/, "");
  const installed = useVsix((s) => s.installed.find((e) => e.id.toLowerCase() === extId.toLowerCase()));
  const busy = useVsix((s) => s.busy[extId.toLowerCase()]);
  const update = useVsix((s) => s.updates.find((u) => u.id.toLowerCase() === extId.toLowerCase()));
  const disabled = useExtensions((s) => s.disabled.includes(vsixId(extId)));
  const loaded = useExtensionDetails(extId, installed);
  const [tab, setTab] = useState<Tab>("details");
  const [paneRef, paneWidth] = useWidth<HTMLDivElement>();
  const { details } = loaded;
  if (!details && !installed) {
    return <div className="zv-ext-empty">{loaded.done ? `${extId}: ${loaded.error ?? "not found"}` : "Loading…"}</div>;
  }
  const addOn: AddOn = installed ? { ...installedAddOn(installed), market: details ?? undefined, iconUrl: details?.iconUrl ?? null } : marketAddOn(details!);
  const manifest = installed?.manifest ?? details?.manifest ?? null;
  const rows = featureRows(manifest);
  const support = supportOf(manifest);
  const m = (manifest ?? {}) as { extensionDependencies?: unknown; extensionPack?: unknown };
  const dependencies = [...(Array.isArray(m.extensionDependencies) ? m.extensionDependencies : []), ...(Array.isArray(m.extensionPack) ? m.extensionPack : [])].filter((d): d is string => typeof d === "string");
  const readme = installed ? loaded.readme ?? details?.readme ?? null : details?.readme ?? null;
  const changelog = installed ? loaded.changelog ?? details?.changelog ?? null : details?.changelog ?? null;
  const themes = themeActions();
  const tabs: [Tab, string][] = [["details", "Details"], ["features", "Features"], ["changelog", "Changelog"], ...(dependencies.length ? [["dependencies", "Dependencies"] as [Tab, string]] : [])];
  return (
    <div className="zv-ext-details" ref={paneRef}>
      <header className="zv-ext-details-head">
        <AddOnIcon addOn={addOn} size={detailsIconSize(paneWidth)} dimmed={disabled} />
        <div className="zv-ext-details-title">
          <h1>{addOn.name}</h1>
          <div className="zv-ext-faint">
            v{installed?.version ?? details?.version}
            {" · "}
            <span title={details?.verified ? `${addOn.publisher}: verified publisher on Open VSX` : addOn.publisher}>
              {details?.verified && <BadgeCheck size={12} className="zv-ext-verified" />} {addOn.publisher}
            </span>
            {details && <> · {downloadsText(details.downloads)} downloads</>}
            {installed && !disabled && <HostStatusMark extId={extId} lead=" · " />}
            {details && details.rating !== null && <> · <Stars rating={details.rating} reviews={details.reviewCount} /></>}
          </div>
          <p>{addOn.description}</p>
          <div className="zv-ext-details-buttons">
            {busy ? (
              <span className="zv-ext-busy">{BUSY[busy]}</span>
            ) : installed ? (
              <>
                {update && <button type="button" className="zv-btn zv-btn-primary" onClick={() => void install(extId)}>Update to {update.latest}</button>}
                <button type="button" className="zv-btn" onClick={() => void setDisabled(vsixId(extId), !disabled)}>{disabled ? "Enable" : "Disable"}</button>
                <button type="button" className="zv-btn" onClick={() => void uninstall(extId)}>Uninstall</button>
                {!disabled && themes?.hasColorThemes(extId) && <button type="button" className="zv-btn" onClick={() => themes.pickColorTheme(extId)}>Set Color Theme</button>}
                {!disabled && themes?.hasIconThemes(extId) && <button type="button" className="zv-btn" onClick={() => themes.pickIconTheme(extId)}>Set File Icon Theme</button>}
              </>
            ) : (
              <button type="button" className="zv-btn zv-btn-primary" disabled={!details} onClick={() => void install(details?.id ?? extId)}>Install</button>
            )}
            <button type="button" className="zv-btn" title="More actions" onClick={(e) => { const r = e.currentTarget.getBoundingClientRect(); openMenuAt(r.left, r.bottom, addOnMenu(addOn, disabled)); }}>…</button>
          </div>
        </div>
      </header>
      {installed && <div className={`zv-ext-support zv-ext-support-${support}`}>{SUPPORT_TEXT[support]}</div>}
      {installed && disabled && <div className="zv-ext-support">Disabled: its code does not run, and its themes, icons, snippets, languages and syntax highlighting are not used.</div>}
      <div className="zv-ext-details-body">
        <div className="zv-ext-details-main">
          <div className="zv-ext-tabs" role="tablist">
            {tabs.map(([key, label]) => (
              <button key={key} type="button" role="tab" aria-selected={tab === key} className={tab === key ? "zv-ext-tab zv-ext-tab-on" : "zv-ext-tab"} onClick={() => setTab(key)}>{label}</button>
            ))}
          </div>
          {tab === "details" && (readme ? <ReadmeView text={readme} /> : <div className="zv-ext-empty">{loaded.done ? "This extension has no README." : "Loading…"}</div>)}
          {tab === "changelog" && (changelog ? <ReadmeView text={changelog} /> : <div className="zv-ext-empty">{loaded.done ? "No changelog." : "Loading…"}</div>)}
          {tab === "dependencies" && <ul className="zv-ext-deps">{dependencies.map((d) => <li key={d}>{d}</li>)}</ul>}
          {tab === "features" && (rows.length === 0 ? <div className="zv-ext-empty">It contributes nothing ZUVOFORGE lists.</div> : (
            <table className="zv-ext-features">
              <thead><tr><th>Contribution</th><th>Count</th><th>In ZUVOFORGE</th></tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.key}><td>{r.label}</td><td>{r.count}</td><td className={r.status === "works" ? "zv-ext-works" : "zv-ext-missing"}>{r.status === "works" ? "Works" : "Not in ZUVOFORGE yet"}</td></tr>
                ))}
              </tbody>
            </table>
          ))}
        </div>
        <aside className="zv-ext-details-side">
          <h4>Installation</h4>
          <dl>
            <dt>Identifier</dt><dd>{extId}</dd>
            <dt>Version</dt><dd>{installed?.version ?? details?.version ?? "—"}</dd>
            {installed?.installedMs != null && <><dt>Installed</dt><dd>{new Date(installed.installedMs).toLocaleString()}</dd></>}
            {details?.targetPlatform && details.targetPlatform !== "universal" && <><dt>Build</dt><dd>{details.targetPlatform}</dd></>}
          </dl>
          {details ? (
            (details.published || details.license) && (
              <>
                <h4>Marketplace</h4>
                <dl>
                  {details.published && <><dt>Last released</dt><dd>{new Date(details.published).toLocaleDateString()}</dd></>}
                  {details.license && <><dt>License</dt><dd>{details.license}</dd></>}
                </dl>
              </>
            )
          ) : (
            <>
              <h4>Marketplace</h4>
              <div className="zv-ext-faint">Open VSX: {loaded.error ?? "Loading…"}</div>
            </>
          )}
          {(details?.categories.length ?? 0) > 0 && (
            <>
              <h4>Categories</h4>
              <div className="zv-ext-chips">{details!.categories.map((c) => <span key={c} className="zv-ext-chip">{c}</span>)}</div>
            </>
          )}
          <h4>Resources</h4>
          <div className="zv-ext-links">
            <a role="link" tabIndex={0} onClick={() => openExternal(openVsxPage(extId))}>Open VSX page</a>
            {details?.repository && <a role="link" tabIndex={0} onClick={() => openExternal(details.repository!)}>Repository</a>}
            {details?.homepage && <a role="link" tabIndex={0} onClick={() => openExternal(details.homepage!)}>Homepage</a>}
          </div>
        </aside>
      </div>
    </div>
  );
}
