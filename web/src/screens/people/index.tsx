// The people screen's module, loaded on first use: a placeholder until the screen itself is built.
import { Outlet } from "@tanstack/react-router";
import { ScreenPlaceholder } from "../../kit/screen-placeholder.tsx";

export function PeopleLayout() {
  return (
    <>
      <ScreenPlaceholder title="People" name="people" />
      <Outlet />
    </>
  );
}

export function RequestsPage() {
  return <ScreenPlaceholder title="Requests" name="people" />;
}

export function NewGroupPage() {
  return <ScreenPlaceholder title="New group" name="people" />;
}

export function GroupRoute() {
  return <ScreenPlaceholder title="Group" name="people" />;
}

export function SharedGroupRoute() {
  return <ScreenPlaceholder title="Shared group" name="people" />;
}

export function PersonRoute() {
  return <ScreenPlaceholder title="Person" name="people" />;
}
