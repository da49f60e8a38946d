import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

export function Placeholder({ name }: { name: string }) {
  return <div data-placeholder={name}>{name}</div>;
}

export function boot(document: Document): void {
  const container = document.getElementById("root");
  if (!container) throw new Error("the page has no #root element");
  createRoot(container).render(
    <StrictMode>
      <Placeholder name="main window" />
    </StrictMode>,
  );
}
