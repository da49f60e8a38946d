// The you screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function YouPage() {
  return <ScreenPlaceholder title="You" name="you" />;
}

export function ProfilePage() {
  return <ScreenPlaceholder title="Profile" name="you" />;
}

export function KnowsPage() {
  return <ScreenPlaceholder title="What QUV knows" name="you" />;
}

export function YearPage() {
  return <ScreenPlaceholder title="Your year" name="you" />;
}
