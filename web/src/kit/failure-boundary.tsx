// What stands in place of a piece whose code failed to load or which failed to draw: the caller's own words and
// "Try again". Keying the boundary afresh (a count of tries) is what tries again.
import { Component, type ReactNode } from "react";

export class FailureBoundary extends Component<{ fallback: ReactNode; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
