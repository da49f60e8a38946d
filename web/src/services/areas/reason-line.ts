// Why a block sits in its area, in words: the area's name as the lead, then the reason. A guessed area is asked as
// a question and drawn in pencil.
import { explainBlockArea } from "../../client/record-utils.ts";
import type { Block } from "../../client/schemas/timeline.ts";
import { isBlockType, type BlockType } from "../../lib/vocabulary.ts";

export interface ReasonLine {
  lead: string;
  rest: string;
  pencil: boolean;
}

export interface ReasonNames {
  area(id: string): string | undefined;
  project(id: string): string | undefined;
  person(id: string): string | undefined;
}

const TYPE_WORDS: Record<BlockType, { phrase: string; guess: string }> = {
  meeting: { phrase: "because it's a meeting", guess: "A meeting, with nothing else to go on." },
  focus: { phrase: "because it's focus time", guess: "Focus time, with nothing else to go on." },
  break: { phrase: "because breaks count there", guess: "A break, with nothing else to go on." },
  sleep: { phrase: "because sleep counts there", guess: "Sleep, with nothing else to go on." },
  personal: { phrase: "because it's your own time", guess: "Your own time." },
  untracked: { phrase: "because it was on your computer", guess: "Time on your computer, with no project." },
  phone: { phrase: "because it was on your phone", guess: "Time on your phone." },
  away: { phrase: "because you were away from your devices", guess: "Away from your devices." },
};

const typeWords = (type: string) => (isBlockType(type) ? TYPE_WORDS[type] : { phrase: "because of its type", guess: "With nothing else to go on." });

/** The reason line of a block's main area; null when it has none. */
export function reasonLine(
  block: Pick<Block, "type" | "project_id" | "people_ids" | "voice_log_id" | "areas">,
  names: ReasonNames,
): ReasonLine | null {
  const entry = block.areas.find((area) => area.role === "main");
  if (!entry) return null;
  const area = names.area(entry.area_id) ?? "Its area";
  const why = explainBlockArea(block, entry);
  const ink = (rest: string): ReasonLine => ({ lead: area, rest, pencil: false });
  switch (why.kind) {
    case "picked":
      return ink("as you picked.");
    case "said":
      return ink("because you said so.");
    case "rule":
      return ink("by one of your rules.");
    case "project":
      return ink(`because ${(why.projectId && names.project(why.projectId)) || "its project"} is a ${area.toLowerCase()} project.`);
    case "people":
      return ink(`because it was with ${why.peopleIds.map((id) => names.person(id) ?? "someone").join(", ")}.`);
    case "type":
      return ink(`${typeWords(block.type).phrase}.`);
    case "guess": {
      let rest: string;
      if (why.basis === "project") rest = `Probably ${(why.projectId && names.project(why.projectId)) || "a project"}.`;
      else if (why.basis === "app") rest = `Mostly ${why.app}.`;
      else rest = typeWords(block.type).guess;
      return { lead: `${area}?`, rest, pencil: true };
    }
  }
}
