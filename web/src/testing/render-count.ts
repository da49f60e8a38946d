// Which components rendered, commit by commit, read the way React's developer tools read it: the test setup stands
// in for the tools' global hook before React loads, and each commit's tree is compared with the one before it.
// `countRenders()` starts a tally and answers it; `stop()` ends it.

interface Fiber {
  tag: number;
  type: unknown;
  flags: number;
  child: Fiber | null;
  sibling: Fiber | null;
  alternate: Fiber | null;
}

interface FiberRoot {
  current: Fiber;
}

type CommitListener = (root: FiberRoot) => void;

const listeners = new Set<CommitListener>();

// Function, class, forward-ref and simple memo components: the fibers that stand for a component's own render.
const COMPONENT_TAGS = new Set([0, 1, 11, 15]);
const PERFORMED_WORK = 1;

/** Installs the stand-in hook; the test setup calls it before anything imports React. */
export function installRenderHook(): void {
  const global = globalThis as { __REACT_DEVTOOLS_GLOBAL_HOOK__?: unknown };
  if (global.__REACT_DEVTOOLS_GLOBAL_HOOK__) return;
  let renderers = 0;
  global.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => ++renderers,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberRoot: (_renderer: number, root: FiberRoot) => listeners.forEach((listener) => listener(root)),
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    setStrictMode: () => {},
  };
}

function nameOf(fiber: Fiber): string {
  const type = fiber.type as { displayName?: string; name?: string; render?: { name?: string }; type?: { name?: string } } | null;
  return type?.displayName || type?.name || type?.render?.name || type?.type?.name || "Anonymous";
}

/** The components a commit rendered or mounted: a subtree whose children were kept as they were is skipped. */
function renderedIn(root: FiberRoot, into: string[]): void {
  const visit = (fiber: Fiber) => {
    const before = fiber.alternate;
    if (COMPONENT_TAGS.has(fiber.tag) && (before === null || (fiber.flags & PERFORMED_WORK) !== 0)) into.push(nameOf(fiber));
    if (before !== null && fiber.child === before.child) return;
    for (let child = fiber.child; child; child = child.sibling) visit(child);
  };
  visit(root.current);
}

export interface RenderTally {
  /** Every component render since the tally started, in order, by name. */
  readonly names: string[];
  /** How many commits there were. */
  readonly commits: number;
  stop(): void;
}

export function countRenders(): RenderTally {
  if (!(globalThis as { __REACT_DEVTOOLS_GLOBAL_HOOK__?: unknown }).__REACT_DEVTOOLS_GLOBAL_HOOK__) {
    throw new Error("the render hook is not installed: the test setup installs it before React loads");
  }
  const names: string[] = [];
  let commits = 0;
  const listener: CommitListener = (root) => {
    commits += 1;
    renderedIn(root, names);
  };
  listeners.add(listener);
  return {
    names,
    get commits() {
      return commits;
    },
    stop: () => void listeners.delete(listener),
  };
}
