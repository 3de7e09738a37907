import { prepareList, rankItems, rankPrepared, type PreparedList } from "../base/fuzzy";

// The composer's actions menu as data: the actions grouped by category, ranked by the fuzzy matcher
// while the user filters, and the items of an action's picker. The component only draws this.

export const CATEGORIES = ["Context", "Skills", "Conversation", "Model", "Execution", "Agents"] as const;
export type ActionCategory = (typeof CATEGORIES)[number];

export interface PickerItem {
  id: string;
  label: string;
  detail?: string;
}

export interface ActionPicker {
  placeholder: string;
  /** Read when the picker opens; a failure shows in the menu. */
  items: () => Promise<PickerItem[]>;
  choose: (item: PickerItem) => unknown;
}

export interface ComposerAction {
  id: string;
  category: ActionCategory;
  label: string;
  hint?: string;
  /** Why the action cannot run now; the row shows it and Enter does nothing. */
  disabled?: string | null;
  run?: () => unknown;
  picker?: ActionPicker;
}

export interface ActionRow {
  action: ComposerAction;
  /** Matched positions in the label. */
  positions: number[];
}

export interface ActionGroup {
  category: ActionCategory;
  rows: ActionRow[];
}

/** A picker shows at most this many items; filtering reaches the rest. */
export const PICKER_LIMIT = 300;

// Where each action stands in its group, whichever side (composer or pane) contributes it.
const ORDER = [
  "mention-file", "attach-file", "attach-image", "add-folder", "git-diff", "git-diff-staged", "terminal-output", "remove-context",
  "bookmark-screen", "bookmark-selection", "show-bookmarks", "history", "export-md", "export-json", "export-txt", "search-output", "rename", "duplicate", "rewind", "clear",
  "switch-model", "effort", "what-zuvo-controls", "usage",
  "mode", "mode-default", "policy", "pause-queue", "interrupt", "stop-agent", "kestrix-settings", "kestrix-cancel",
  "create-teammate", "add-agents", "swarm", "active-agents", "open-team", "open-workspaces",
];

function rank(action: ComposerAction): number {
  const at = ORDER.indexOf(action.id.startsWith("mode:") ? "mode" : action.id);
  return at < 0 ? ORDER.length : at;
}

/** The actions in menu order; actions of one kind (the modes) keep the order they came in. */
export function orderActions(actions: readonly ComposerAction[]): ComposerAction[] {
  return actions.map((action, i) => ({ action, i })).sort((a, b) => rank(a.action) - rank(b.action) || a.i - b.i).map((x) => x.action);
}

const matchText = (a: ComposerAction) => `${a.category} ${a.label}`;

/**
 * The groups to show. Unfiltered: every action in category order. Filtered: the matches of
 * "{category} {label}", best first, each group where its best row ranks.
 */
export function actionGroups(actions: readonly ComposerAction[], query: string): ActionGroup[] {
  if (query.trim() === "") {
    return CATEGORIES.map((category) => ({ category, rows: actions.filter((a) => a.category === category).map((action) => ({ action, positions: [] })) })).filter(
      (g) => g.rows.length > 0,
    );
  }
  const groups = new Map<ActionCategory, ActionRow[]>();
  for (const { item, match } of rankItems(actions, query, matchText, actions.length)) {
    const skip = item.category.length + 1;
    const row = { action: item, positions: match.positions.filter((p) => p >= skip).map((p) => p - skip) };
    const rows = groups.get(item.category);
    if (rows) rows.push(row);
    else groups.set(item.category, [row]);
  }
  return [...groups].map(([category, rows]) => ({ category, rows }));
}

/** The rows in the order the arrows move through them. */
export function flatRows(groups: readonly ActionGroup[]): ActionRow[] {
  return groups.flatMap((g) => g.rows);
}

export interface PickerRow {
  item: PickerItem;
  positions: number[];
}

// A picker can hold every file of the workspace: its labels are lower-cased once, not per keystroke.
const preparedPickers = new WeakMap<readonly PickerItem[], PreparedList<PickerItem>>();

export function pickerRows(items: readonly PickerItem[], query: string): PickerRow[] {
  if (query.trim() === "") return items.slice(0, PICKER_LIMIT).map((item) => ({ item, positions: [] }));
  let prepared = preparedPickers.get(items);
  if (!prepared) {
    prepared = prepareList(items, (i) => i.label);
    preparedPickers.set(items, prepared);
  }
  return rankPrepared(prepared, query, PICKER_LIMIT).map(({ item, match }) => ({ item, positions: match.positions }));
}

export function menuFooter(inPicker: boolean): string {
  return `↑↓ to move · Enter to run · Esc to close${inPicker ? " · Backspace to go back" : ""}`;
}
