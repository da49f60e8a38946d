// Which key presses a page takes for its own shortcuts.

/** Whether a key press is the page's to take: no modifier, not handled, not typed into a field, no dialog open. */
export function pageKey(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return false;
  const target = event.target as HTMLElement | null;
  if (target && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName))) return false;
  return !document.querySelector("[role='dialog'][aria-modal='true'], dialog[open]");
}
