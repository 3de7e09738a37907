import { ScrollText } from "lucide-react";
import { Markdown } from "../ui/Markdown";
import type { PaneProps } from "../dock/paneTypes";
import { openMenuAt } from "../ui/contextMenu";
import { skillMenu } from "./pluginMenus";
import { skillDetailsId, usePlugins } from "./pluginStore";
import { skillScope } from "./SkillsSection";
import "./plugins.css";

// A skill's details page in the "extension" pane (id "skill:<source>:<plugin id>:<name>").

export function SkillDetails({ params }: PaneProps) {
  const id = typeof params.id === "string" ? params.id : "";
  const skill = usePlugins((s) => s.skills.find((k) => skillDetailsId(k) === id));
  if (!skill) return <div className="zv-plugin-message">This skill is no longer available.</div>;
  return (
    <div className="zv-plugin-details">
      <div className="zv-plugin-details-head">
        <ScrollText size={64} className="zv-plugin-details-icon" />
        <div>
          <div className="zv-plugin-details-title">{skill.name}</div>
          <div className="zv-plugin-faint">
            Skill · {skillScope(skill)}
            {skill.files > 0 && ` · ${skill.files} other file${skill.files === 1 ? "" : "s"}`}
          </div>
          <div>{skill.description || "No description in its SKILL.md."}</div>
          <div className="zv-plugin-details-buttons">
            <button
              type="button"
              className="zv-btn"
              onClick={(e) => {
                const r = e.currentTarget.getBoundingClientRect();
                openMenuAt(r.left, r.bottom, skillMenu(skill), { anchor: e.currentTarget });
              }}
            >
              More actions
            </button>
          </div>
        </div>
      </div>
      <div>
        Pick it in an agent's composer (Actions, Skills; or type /{skill.name} in a chat) and its instructions go with your message, so any agent can follow it.
        {skill.truncated && " It is long: the message points the agent to its SKILL.md instead."}
      </div>
      <h3>Instructions</h3>
      {skill.body.trim() === "" ? <div className="zv-plugin-faint">(empty)</div> : <Markdown text={skill.body} />}
      <h3>Location</h3>
      <div className="zv-plugin-mono">{skill.path}</div>
    </div>
  );
}
