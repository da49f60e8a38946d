// What the page shows when opened anywhere but inside the desktop app.
export const outsideNotice = {
  heading: "QUV runs inside the desktop app",
  text: "This page is the desktop app's window. Open QUV from the Start menu or the Applications folder.",
};

export function showOutsideNotice(container: HTMLElement): void {
  const notice = container.ownerDocument.createElement("section");
  notice.className = "host-outside";
  const heading = container.ownerDocument.createElement("h1");
  heading.textContent = outsideNotice.heading;
  const text = container.ownerDocument.createElement("p");
  text.textContent = outsideNotice.text;
  notice.append(heading, text);
  container.replaceChildren(notice);
}
