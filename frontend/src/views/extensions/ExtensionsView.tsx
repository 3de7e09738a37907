import { useEffect, useState } from "react";
import type { PaneProps } from "../../dock/paneTypes";
import { detailsFor, extensionsActions, extensionsSearch, onSectionsChanged, setExtensionsSearch, visibleSections } from "../../services/extensions/sections";
import "./extensions.css";

// The Extensions side view: a search box over the registered sections.

export function ExtensionsView() {
  const [, setVersion] = useState(0);
  useEffect(() => onSectionsChanged(() => setVersion((v) => v + 1)), []);
  const search = extensionsSearch();
  const shown = visibleSections(search);
  return (
    <div className="zv-extensions">
      <input
        className="zv-extensions-search"
        type="search"
        placeholder="Search Extensions in Open VSX"
        aria-label="Search Extensions in Open VSX"
        value={search}
        onChange={(e) => setExtensionsSearch(e.target.value)}
      />
      <div className="zv-extensions-sections">
        {shown.map(({ id, component: Section }) => (
          <Section key={id} search={search} />
        ))}
        {shown.length === 0 && search.trim() !== "" && (
          <div className="zv-extensions-empty">No extensions match “{search}”.</div>
        )}
      </div>
    </div>
  );
}

/** The head's buttons the features registered. */
export function ExtensionsActions() {
  const [, setVersion] = useState(0);
  useEffect(() => onSectionsChanged(() => setVersion((v) => v + 1)), []);
  return (
    <>
      {extensionsActions().map((Actions, i) => (
        <Actions key={i} />
      ))}
    </>
  );
}

/** The "extension" pane: the details its id's prefix registered, or a note that none exist. */
export function ExtensionDetailsPane(props: PaneProps) {
  const id = typeof props.params.id === "string" ? props.params.id : "";
  const Details = detailsFor(id);
  if (!Details) return <div className="zv-extensions-empty">No details for {id || "this add-on"}.</div>;
  return <Details {...props} />;
}
