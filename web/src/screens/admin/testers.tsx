// The admin area's testers section.
export function TestersSection() {
  return <h1 className="quv-title">Testers</h1>;
}
