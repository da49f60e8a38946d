// The tray screen's module, loaded on first use: a placeholder until the screen itself is built.

export function TrayScreen() {
  return (
    <section className="surface-window" data-placeholder="tray">
      <p className="card">QUV</p>
    </section>
  );
}
