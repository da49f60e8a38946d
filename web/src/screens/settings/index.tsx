// The settings screen's module, loaded on first use: the side navigation beside a section in wide windows, and in
// narrow ones the list of everything with each section as its own page.
import { Link, useParams } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { useAppCore } from "../../core/context.tsx";
import { cx } from "../../kit/class-join.ts";
import { useMedia } from "../../kit/hooks.ts";
import { NavIcon } from "../../kit/nav-icon.tsx";
import { Page } from "../../kit/page.tsx";
import { NotFoundScreen } from "../../shell/not-found.tsx";
import { SETTINGS_COPY } from "../../services/settings/patches.ts";
import { ListPage } from "./list-page.tsx";
import { CountSection, PlacesSection } from "./count-sections.tsx";
import { GeneralSection } from "./general-section.tsx";
import { HelpSection, TestingSection } from "./help-sections.tsx";
import { LookSection, MeetingsSection } from "./look-section.tsx";
import { DataSection, JournalSection, PrivacySection } from "./privacy-sections.tsx";
import { TrackingSection } from "./tracking-section.tsx";
import { BuildLine, useSeesTesting } from "./rows.tsx";
import { isSettingsSection, NAV_ACCOUNT, NAV_TOP, shownSection, type NavEntry, type SettingsSection } from "./sections.ts";
import { AccountSection, DevicesSection, LifeAreasSection, WorkDomainsSection } from "./account-sections.tsx";
import { NudgesSection } from "./nudges-section.tsx";
import { PeopleSection } from "./people-section.tsx";
import { RulesSection } from "./rules-section.tsx";
import { ShortcutSection } from "./shortcut-section.tsx";
import "./settings.css";

export { SETTINGS_SECTIONS } from "./sections.ts";

export const WIDE_QUERY = "(min-width: 900px)";

function Section({ section, wide }: { section: SettingsSection; wide: boolean }) {
  switch (section) {
    case "general":
      return <GeneralSection />;
    case "look":
      return <LookSection />;
    case "meetings":
      return <MeetingsSection />;
    case "privacy":
      return <PrivacySection />;
    // The wide layout shows these two inside privacy (see shownSection); a narrow window gives each its own page.
    case "journal":
      return <JournalSection />;
    case "data":
      return <DataSection />;
    case "places":
      return <PlacesSection />;
    case "count":
      return <CountSection />;
    case "people":
      return <PeopleSection />;
    case "testing":
      return <TestingSection />;
    case "help":
      return <HelpSection />;
    case "tracking":
      return <TrackingSection wide={wide} />;
    case "nudges":
      return <NudgesSection />;
    case "rules":
      return <RulesSection />;
    case "shortcut":
      return <ShortcutSection wide={wide} />;
    case "devices":
      return <DevicesSection />;
    case "account":
      return <AccountSection />;
    case "areas":
      return (
        <>
          <LifeAreasSection />
          <WorkDomainsSection />
        </>
      );
  }
}

function SideNav({ current }: { current: SettingsSection }) {
  const core = useAppCore();
  const { tester, admin } = useSeesTesting();
  const hasShortcut = "quickLogShortcut" in core.platform;
  const link = (entry: NavEntry) => (
    <li key={entry.section}>
      <Link
        to="/settings/$section"
        params={{ section: entry.section }}
        className={cx("set-nav__link press", entry.section === current && "set-nav__link--current")}
        aria-current={entry.section === current ? "page" : undefined}
      >
        <NavIcon name={entry.icon} size={18} />
        {entry.label}
      </Link>
    </li>
  );
  return (
    <nav className="set-nav" aria-label={SETTINGS_COPY.title}>
      <ul>{NAV_TOP.filter((entry) => entry.section !== "shortcut" || hasShortcut).map(link)}</ul>
      <hr />
      <ul>{NAV_ACCOUNT.filter((entry) => entry.section !== "testing" || tester).map(link)}</ul>
      <ul>
        <li>
          <Link to="/connections" className="set-nav__link press">
            <NavIcon name="sparkle" size={18} />
            Connections
          </Link>
        </li>
        {admin && (
          <li>
            <Link to="/admin" className="set-nav__link press">
              <NavIcon name="settings" size={18} />
              Admin
            </Link>
          </li>
        )}
      </ul>
      <BuildLine />
    </nav>
  );
}

function Wide({ section }: { section: SettingsSection | null }) {
  const shown = shownSection(section);
  return (
    <Page title={SETTINGS_COPY.title} measure="full" id="settings">
      <div className="set-layout">
        <SideNav current={shown} />
        <div className="set-body">
          <Section section={shown} wide />
        </div>
      </div>
    </Page>
  );
}

function Narrow({ section }: { section: SettingsSection | null }): ReactNode {
  if (section === null) return <ListPage />;
  return (
    // The way back goes to the page the title names, so its word would stand twice in a row beside the title.
    <Page title={SETTINGS_COPY.title} back={{ to: "/settings", label: SETTINGS_COPY.title }} id="settings">
      <Section section={section} wide={false} />
    </Page>
  );
}

export function SettingsLayout() {
  const params = useParams({ strict: false }) as { section?: string };
  const wide = useMedia(WIDE_QUERY);
  const name = params.section ?? null;
  if (name !== null && !isSettingsSection(name)) return <NotFoundScreen />;
  return <div data-screen="settings">{wide ? <Wide section={name} /> : <Narrow section={name} />}</div>;
}
