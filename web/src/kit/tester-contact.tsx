// The tester's contact choice, for the settings' testing section.
import { useId } from "react";
import { useContact, useMyTester } from "../services/testers/hooks.ts";
import { Switch } from "./controls/switch.tsx";

export function TesterContactSwitch() {
  const { tester } = useMyTester();
  const { set } = useContact();
  const sub = useId();
  if (!tester) return null;
  return (
    <div className="tester-contact">
      <span>
        OK to be contacted
        <span id={sub} className="small muted">
          The QUV team may call or message you about your testing.
        </span>
      </span>
      <Switch checked={tester.ok_to_contact} aria-label="OK to be contacted" aria-describedby={sub} onCheckedChange={(on) => void set(on)} />
    </div>
  );
}
