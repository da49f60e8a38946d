// The unit project runs its files one after another in a worker without loading them afresh, so the files of a
// worker share one jsdom window and one module graph. What a file leaves behind there (a page hidden through an
// overridden visibilityState, a reduced-motion mark or a theme's variables on the root element, a stored sidebar width,
// a stubbed global, fake timers, the services a booted page registered) would reach whichever file runs next and make
// a test pass or fail by the order of the files.
import { vi } from "vitest";
import { registeredServices, registerServices } from "../core/services.ts";

/** Notes the window as a file finds it; the returned function puts it back so, for the setup's afterAll. */
export function keepWindowAsFound(): () => void {
  const page = typeof document === "undefined" ? null : document;
  const ownKeys = page ? new Set(Reflect.ownKeys(page)) : null;
  const rootAttributes = page ? [...page.documentElement.attributes].map(({ name, value }) => [name, value] as const) : [];
  const head = page?.head.innerHTML ?? "";
  const address = typeof location === "undefined" ? null : location.href;
  // A booted page registers the build's services, which every core made afterwards would take up.
  const services = { ...registeredServices() };
  return () => {
    registerServices(services);
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
    if (!page || !ownKeys) return;
    // A test stands in for a property of the document (visibilityState) by defining it on the document itself;
    // removing it lets the prototype's own answer through again.
    for (const key of Reflect.ownKeys(page)) {
      if (!ownKeys.has(key) && Object.getOwnPropertyDescriptor(page, key)?.configurable) Reflect.deleteProperty(page, key);
    }
    const root = page.documentElement;
    for (const name of root.getAttributeNames()) root.removeAttribute(name);
    for (const [name, value] of rootAttributes) root.setAttribute(name, value);
    page.head.innerHTML = head;
    page.body.innerHTML = "";
    for (const name of page.body.getAttributeNames()) page.body.removeAttribute(name);
    localStorage.clear();
    sessionStorage.clear();
    if (address !== null && location.href !== address) history.replaceState(null, "", address);
  };
}
