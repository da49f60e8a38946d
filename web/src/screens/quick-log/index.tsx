// The quick-log screen's module, loaded on first use: a placeholder until the screen itself is built.

export function QuickLogScreen() {
  return (
    <section className="surface-window" data-placeholder="quick-log">
      <p className="card">Quick log</p>
    </section>
  );
}
