// The screens of a path that leads nowhere and of a screen that failed.
import { Link, useRouter, type ErrorComponentProps } from "@tanstack/react-router";
import { Button } from "../kit/button.tsx";
import { BrandMark } from "../kit/brand-mark.tsx";

export function NotFoundScreen() {
  return (
    <main className="shell-card" id="main" tabIndex={-1}>
      <div className="card shell-card__box">
        <BrandMark height={28} label="QUV" />
        <h1 className="quv-title">Nothing here</h1>
        <p className="muted">That page doesn't exist.</p>
        <Link to="/today" className="btn btn--primary press">
          Open Today
        </Link>
      </div>
    </main>
  );
}

export function ErrorScreen({ reset }: ErrorComponentProps) {
  const router = useRouter();
  return (
    <div className="shell-card" role="alert">
      <div className="card shell-card__box">
        <p>Something went wrong. Try again.</p>
        <Button
          variant="primary"
          onClick={() => {
            reset();
            void router.invalidate();
          }}
        >
          Try again
        </Button>
      </div>
    </div>
  );
}
