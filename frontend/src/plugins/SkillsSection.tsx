import { ScrollText } from "lucide-react";
import type { SkillRecord } from "../ipc/types";
import { useExtensions } from "../settings/prefs";
import { openContextMenu } from "../ui/contextMenu";
import { FoldSection } from "../ui/FoldSection";
import { ManageButton } from "./ManageButton";
import { addSkillFromFolder, openSkillDetails, revealSkillsFolder } from "./pluginFlows";
import { skillMenu } from "./pluginMenus";
import { pluginById, pluginsStore, skillDetailsId, skillDisabled, usePlugins } from "./pluginStore";
import { scopeLabel } from "./pluginText";
import "./plugins.css";

// The "Skills" section of the Extensions view.

export function skillMatches(skill: SkillRecord, search: string): boolean {
  const text = search.trim().toLowerCase();
  if (text === "") return true;
  return skill.name.toLowerCase().includes(text) || skill.description.toLowerCase().includes(text);
}

export function skillsMatch(search: string): boolean {
  return pluginsStore.get().skills.some((s) => skillMatches(s, search));
}

export const skillScope = (skill: SkillRecord) => scopeLabel(skill, (id) => pluginById(id)?.manifest?.name);

function SkillRow({ skill, disabled }: { skill: SkillRecord; disabled: boolean }) {
  return (
    <div
      className={disabled ? "zv-plugin-row zv-plugin-dimmed" : "zv-plugin-row"}
      role="button"
      tabIndex={0}
      onClick={() => openSkillDetails(skill)}
      onKeyDown={(e) => e.key === "Enter" && e.target === e.currentTarget && openSkillDetails(skill)}
      onContextMenu={(e) => openContextMenu(e, skillMenu(skill))}
    >
      <ScrollText size={20} className="zv-plugin-icon" />
      <div className="zv-plugin-main">
        <div>
          <span className="zv-plugin-name">{skill.name}</span>
          {disabled && <span className="zv-plugin-badge">Disabled</span>}
        </div>
        <div className="zv-plugin-faint zv-plugin-ellipsis">{skill.description || "No description in its SKILL.md"}</div>
        <div className="zv-plugin-faint">{skillScope(skill)}</div>
      </div>
      <ManageButton menu={() => skillMenu(skill)} />
    </div>
  );
}

export function SkillsSection({ search }: { search: string }) {
  const skills = usePlugins((s) => s.skills);
  const disabledList = useExtensions((s) => s.disabled);
  const shown = skills.filter((s) => skillMatches(s, search));
  return (
    <FoldSection title="Skills" count={shown.length} className="zv-plugin-section"
      actions={
        <>
          <button type="button" className="zv-btn" onClick={() => void revealSkillsFolder()}>Open Skills Folder</button>
          <button type="button" className="zv-btn" onClick={() => void addSkillFromFolder()}>Add Skill from Folder…</button>
        </>
      }>
      {skills.length === 0 ? (
        <div className="zv-plugin-faint zv-plugin-empty">
          No skills yet. A skill is a folder with a SKILL.md; any agent can follow it when you pick it in the composer. Skills come from your skills folder, plugins, and .zuvoforge/skills in a trusted folder.
        </div>
      ) : (
        shown.map((skill) => <SkillRow key={skillDetailsId(skill)} skill={skill} disabled={skillDisabled(skill, disabledList)} />)
      )}
    </FoldSection>
  );
}
