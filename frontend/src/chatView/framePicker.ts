import { pick } from "../ui/dialogs";
import type { Attachment } from "./attachments";
import { automaticFrames, FRAME_CHOICES } from "./frameTimes";

// The choice of how many frames of a video go to the agent.

/** The chosen count, null for automatic, undefined when dismissed. */
export async function pickFrames(video: Extract<Attachment, { kind: "video" }>, room: number): Promise<number | null | undefined> {
  const auto = video.read ? `Auto (${Math.min(automaticFrames(video.read.duration), room)} for this length)` : "Auto";
  const items = [
    { id: "auto", label: auto, current: video.wanted === null },
    ...FRAME_CHOICES.map((n) => ({
      id: String(n),
      label: `${n} frames`,
      description: n > 8 ? "more detail, more of the agent's context" : undefined,
      current: video.wanted === n,
      disabled: n > room ? `the message has room for ${room}` : undefined,
    })),
  ];
  const chosen = await pick(items, "How many frames go to the agent", { title: `Frames of ${video.name}` });
  if (!chosen) return undefined;
  return chosen.id === "auto" ? null : Number(chosen.id);
}
