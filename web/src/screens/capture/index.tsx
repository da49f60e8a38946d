// The capture screen's module, loaded on first use: a placeholder until the screen itself is built.

export function CaptureScreen() {
  return (
    <section className="surface-window" data-placeholder="capture">
      <p className="card">Captured</p>
    </section>
  );
}
