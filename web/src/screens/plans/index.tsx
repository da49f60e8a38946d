// The plans screen's module, loaded on first use: a placeholder until the screen itself is built.
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function PlansScreen() {
  return <ScreenPlaceholder title="Plans" name="plans" />;
}

export function PlanReviewRoute() {
  return <ScreenPlaceholder title="Plan" name="plans" />;
}
