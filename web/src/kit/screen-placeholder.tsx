// What a route shows until its screen is built: the page scaffold with the screen's name, clearly marked.
import { Page } from "./page.tsx";

export function ScreenPlaceholder({ title, name }: { title: string; name: string }) {
  return (
    <Page title={title}>
      <p className="muted" data-placeholder={name}>
        This part of QUV comes in a later version.
      </p>
    </Page>
  );
}
