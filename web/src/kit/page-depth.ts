// How deep the current page sits, apart from the page scaffold so that pieces of the small windows (which have no
// pages and no router) can read it without loading the scaffold's links.
import { createContext, useContext } from "react";

/** 0 outside any page, 1 inside a screen's page, 2 in a pane beside a list. */
export const PageDepth = createContext(0);

/** Whether this is a pane inside another page. */
export function useInPage(): boolean {
  return useContext(PageDepth) > 0;
}

/** The heading level of a section in the current page: under a screen's h1, or under a pane's h2. */
export function useSectionLevel(): 2 | 3 {
  return useContext(PageDepth) > 1 ? 3 : 2;
}
