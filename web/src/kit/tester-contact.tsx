// The tester's contact choice, for the settings' testing section.
import { useContact, useMyTester } from "../services/testers/hooks.ts";

export function TesterContactSwitch() {
  const { tester } = useMyTester();
  const { set } = useContact();
  if (!tester) return null;
  return (
    <label className="tester-contact">
      <span>
        OK to be contacted
        <span className="xs muted"> The QUV team may call or message you about your testing.</span>
      </span>
      <input type="checkbox" role="switch" checked={tester.ok_to_contact} aria-checked={tester.ok_to_contact} onChange={() => void set(!tester.ok_to_contact)} />
    </label>
  );
}
