// The home screen: what runs now, how the day went so far and what comes next, with the one card through which
// QUV asks something. A narrow column below 900 px, a desk layout from 900 px; both read one data model.
import { useMedia } from "../../kit/hooks.ts";
import "./today.css";
import { WIDE_QUERY, useToday } from "./data.tsx";
import { NarrowToday } from "./narrow.tsx";
import { DeskToday } from "./desk.tsx";

export function TodayScreen() {
  const wide = useMedia(WIDE_QUERY);
  const data = useToday();
  return wide ? <DeskToday data={data} /> : <NarrowToday data={data} />;
}
