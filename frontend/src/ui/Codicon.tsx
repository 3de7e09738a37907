import {
  Archive, ArrowDown, ArrowLeft, ArrowRight, ArrowUp, Beaker, Bell, BellDot, Book, Bookmark, Box, Braces, Bug, Calendar, Check, ChevronDown, ChevronRight,
  Circle, CircleAlert, CircleCheck, CircleDot, CircleHelp, Clock, Cloud, CloudDownload, CloudUpload, Code, Copy, CopyMinus, Cpu, Database, Download, Ellipsis,
  ExternalLink, Eye, EyeOff, File, FileText, Filter, Flame, Folder, FolderOpen, GitBranch, GitCommitHorizontal, GitMerge, GitPullRequest, Globe, Hash, Heart,
  History, Home, Inbox, Info, Key, Layers, Lightbulb, Link, List, ListChecks, ListFilter, ListTree, Loader, Lock, Mail, Menu, MessageSquare, Monitor, Moon,
  Package, Pause, Pencil, Pin, Play, Plus, Puzzle, RefreshCw, Rocket, RotateCw, Save, Search, Server, Settings, Shield, Smile, Sparkles, Split, Square,
  SquareCheck, SquareFunction, Star, Sun, Tag, Target, Terminal, Trash2, TriangleAlert, Unlock, Upload, User, Users, Wrench, X, Zap, Frown, type LucideIcon,
} from "lucide-react";
import { labelParts } from "../base/iconLabels";

// Extensions name their icons by the editor's icon-font names ("$(add)"); the workbench draws
// the common ones with its own icon set. A name outside the table draws nothing.

const CODICONS: Readonly<Record<string, LucideIcon>> = {
  add: Plus, plus: Plus, refresh: RefreshCw, sync: RotateCw, "collapse-all": CopyMinus, filter: Filter, "list-filter": ListFilter, search: Search,
  edit: Pencil, pencil: Pencil, trash: Trash2, "clear-all": Trash2, close: X, "x": X, check: Check, "check-all": ListChecks, gear: Settings, settings: Settings,
  "settings-gear": Settings, smiley: Smile, frown: Frown, folder: Folder, "folder-opened": FolderOpen, "root-folder": Folder, file: File, "file-text": FileText,
  "file-code": Code, code: Code, circle: Circle, "circle-outline": Circle, "circle-filled": CircleDot, "primitive-dot": CircleDot, "record": CircleDot,
  error: CircleAlert, warning: TriangleAlert, info: Info, "pass": CircleCheck, "pass-filled": CircleCheck, question: CircleHelp, play: Play, run: Play,
  "debug-start": Play, "debug-pause": Pause, "debug-stop": Square, "primitive-square": Square, stop: Square, bug: Bug, debug: Bug, star: Star, "star-full": Star,
  "star-empty": Star, heart: Heart, bell: Bell, "bell-dot": BellDot, cloud: Cloud, "cloud-upload": CloudUpload, "cloud-download": CloudDownload,
  "git-branch": GitBranch, "source-control": GitBranch, "git-commit": GitCommitHorizontal, "git-pull-request": GitPullRequest, "git-merge": GitMerge,
  eye: Eye, "eye-closed": EyeOff, lock: Lock, unlock: Unlock, key: Key, copy: Copy, link: Link, "link-external": ExternalLink, save: Save,
  "chevron-right": ChevronRight, "chevron-down": ChevronDown, "arrow-up": ArrowUp, "arrow-down": ArrowDown, "arrow-left": ArrowLeft, "arrow-right": ArrowRight,
  home: Home, terminal: Terminal, package: Package, tag: Tag, bookmark: Bookmark, clock: Clock, watch: Clock, history: History, list: List, "list-flat": List,
  "list-tree": ListTree, "list-unordered": List, layers: Layers, zap: Zap, globe: Globe, account: User, person: User, organization: Users, database: Database,
  server: Server, "server-environment": Server, chip: Cpu, tools: Wrench, wrench: Wrench, rocket: Rocket, beaker: Beaker, flame: Flame, lightbulb: Lightbulb,
  comment: MessageSquare, "comment-discussion": MessageSquare, mail: Mail, sparkle: Sparkles, loading: Loader, archive: Archive, "cloud-up": Upload,
  export: Upload, "desktop-download": Download, "ellipsis": Ellipsis, "kebab-vertical": Ellipsis, menu: Menu, book: Book, json: Braces, symbol: SquareFunction,
  "symbol-method": SquareFunction, "symbol-function": SquareFunction, "symbol-class": Box, "symbol-field": Hash, "symbol-variable": Hash, extensions: Puzzle,
  calendar: Calendar, "color-mode": Sun, "lightbulb-sparkle": Sparkles, moon: Moon, inbox: Inbox, pin: Pin, pinned: Pin, target: Target, "split-horizontal": Split,
  "pass-square": SquareCheck, "vm": Monitor, "device-desktop": Monitor, shield: Shield, "workspace-trusted": Shield,
};

export function codiconOf(name: string): LucideIcon | undefined {
  return Object.hasOwn(CODICONS, name) ? CODICONS[name] : undefined;
}

export function Codicon({ name, size = 14, spin = false, color }: { name: string; size?: number; spin?: boolean; color?: string }) {
  const Icon = codiconOf(name);
  if (!Icon) return null;
  return <Icon size={size} className={`zv-codicon${spin ? " zv-spin" : ""}`} data-codicon={name} aria-hidden="true" style={color ? { color } : undefined} />;
}

/** Text with "$(name)" icon references drawn as icons. */
export function IconText({ text, size = 14 }: { text: string; size?: number }) {
  return (
    <>
      {labelParts(text).map((p, i) => ("icon" in p ? <Codicon key={i} name={p.icon} spin={p.spin} size={size} /> : <span key={i}>{p.text}</span>))}
    </>
  );
}
