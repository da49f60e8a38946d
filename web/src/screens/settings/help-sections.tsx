// Testing QUV and help: reading the day, and the user guide.
import { useState } from "react";
import { useAppCore } from "../../core/context.tsx";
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

/** The user guide, a page of the project's own documentation, set for a build as VITE_USER_GUIDE_URL. */
export const USER_GUIDE_URL: string = import.meta.env.VITE_USER_GUIDE_URL || "https://quv.example/guide";

export function HelpSection() {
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
            <Button size="sm" onClick={() => void core.platform.openExternal?.(USER_GUIDE_URL).catch(() => {})}>
              Open
            </Button>
          }
        />
      </RowGroup>
    </SettingsBlock>
  );
}
