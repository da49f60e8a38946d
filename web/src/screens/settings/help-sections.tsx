// Testing QUV and help: reading the day, and the user guide.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
import { openOutside } from "../../core/open-outside.ts";
import { Button } from "../../kit/button.tsx";
import { KeySheet } from "../../kit/legend-sheet.tsx";
import { TesterContactSwitch } from "../../kit/tester-contact.tsx";
import { LinkRow, Row, RowGroup, SettingsBlock } from "./rows.tsx";

export function TestingSection() {
  return (
    <SettingsBlock title="Testing QUV">
      <RowGroup>
        <TesterContactSwitch />
        <LinkRow to="/feedback" search={{ from: "/settings/testing" }} title="Report a problem" />
      </RowGroup>
    </SettingsBlock>
  );
}

/** The user guide, a page of the project's own documentation, set for a build as VITE_USER_GUIDE_URL; none without. */
export const USER_GUIDE_URL: string | null = import.meta.env.VITE_USER_GUIDE_URL || null;

export const GUIDE_UNAVAILABLE = "Not part of this build";

/** The guide's address is a setting of the build; a test may give its own. */
export function HelpSection({ guide = USER_GUIDE_URL }: { guide?: string | null }) {
  const core = useAppCore();
  const [keyOpen, setKeyOpen] = useState(false);
  return (
    <SettingsBlock title="Help">
      <KeySheet open={keyOpen} onClose={() => setKeyOpen(false)} />
      <RowGroup>
        <Row title="What the lines, colours and marks mean" end={<Button size="sm" onClick={() => setKeyOpen(true)}>Show</Button>} />
        <Row
          title="The user guide"
          sub="Everything QUV does, in plain words"
          end={
            guide ? (
              <Button size="sm" onClick={() => void openOutside(core, guide)}>
                Open
              </Button>
            ) : (
              <span className="set-row__value small muted">{GUIDE_UNAVAILABLE}</span>
            )
          }
        />
      </RowGroup>
    </SettingsBlock>
  );
}
