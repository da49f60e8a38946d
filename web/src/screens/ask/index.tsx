// The ask screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function AskScreen() {
  return <ScreenPlaceholder title="Ask" name="ask" />;
}

export function AnswerView() {
  return null;
}
