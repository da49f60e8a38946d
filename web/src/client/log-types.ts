// The vocabulary of log types, plain data beside the log schemas: the screens that only read it need no schema code.
import type { Block } from "./schemas/timeline.ts";

export interface LogType {
  id: string;
  name: string;
  unit: string | null;
  money: boolean;
  area: string | null;
  blockType: Block["type"];
  by: "list" | "quv";
}

const logType = (id: string, name: string, unit: string | null, area: string | null, blockType: Block["type"], by: "list" | "quv" = "list"): LogType => ({
  id,
  name,
  unit,
  money: unit === "inr",
  area,
  blockType,
  by,
});

/** The vocabulary of a log's type, in the order the lists show it. */
export const LOG_TYPES: readonly LogType[] = [
  logType("meeting", "Meeting", null, "work", "meeting"),
  logType("connection", "Connection", null, "relationships", "personal"),
  logType("project", "Project", null, "work", "focus"),
  logType("task", "Task", null, "work", "focus"),
  logType("call", "Call", null, null, "meeting"),
  logType("calories", "Calories", "kcal", "health", "personal"),
  logType("diet", "Diet", null, "health", "break"),
  logType("workout", "Workout", "kcal", "health", "personal"),
  logType("running", "Running", "km", "health", "personal"),
  logType("wellness", "Mental wellness", null, "health", "personal"),
  logType("weight", "Weight", "kg", "health", "personal"),
  logType("height", "Height", "cm", "health", "personal"),
  logType("mood", "Mood", null, "private", "personal"),
  logType("daily-spend", "Daily spend", "inr", "finance", "personal"),
  logType("monthly-spend", "Monthly spend", "inr", "finance", "personal"),
  logType("savings", "Savings", "inr", "finance", "personal"),
  logType("monthly-payment", "Monthly payment", "inr", "finance", "personal"),
  logType("lending", "Money lending", "inr", "finance", "personal"),
  logType("chatgpt", "ChatGPT", null, "knowledge", "focus"),
  logType("claude", "Claude", null, "knowledge", "focus"),
  logType("ai", "AI", null, "knowledge", "focus"),
  logType("youtube", "YouTube", null, "knowledge", "personal"),
  logType("docs", "Docs", null, "work", "focus"),
  logType("tutorial", "Tutorial", null, "knowledge", "focus"),
  logType("reading", "Reading", "pages", "knowledge", "personal"),
  logType("learning", "Learning", null, "knowledge", "focus"),
  logType("bad-habit", "Bad habit", null, "health", "break"),
  logType("goal", "Goal", null, null, "focus"),
  logType("break", "Break", null, "health", "break"),
  logType("phone-away", "Phone locked away", null, "health", "personal"),
  logType("journal", "Journal", null, "private", "personal"),
  logType("sleep", "Sleep", null, "health", "sleep", "quv"),
  logType("commute", "Commute", null, "misc", "personal", "quv"),
  logType("errand", "Errand", null, "misc", "personal", "quv"),
];

/** The type a log falls back to when it names none of its own. */
export function fallbackLogType(record: Pick<Block, "type" | "project_id" | "title"> & { call?: unknown; source_key?: string | null }): string | null {
  if (record.call) return "call";
  if (typeof record.source_key === "string" && record.source_key.startsWith("health:")) return record.title === "Run" ? "running" : "workout";
  switch (record.type) {
    case "meeting":
      return "meeting";
    case "sleep":
      return "sleep";
    case "break":
      return "break";
    case "focus":
      return record.project_id ? "project" : "task";
    default:
      return null;
  }
}
