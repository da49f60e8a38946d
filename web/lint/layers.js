// The import direction of the interface: a module may import from its own layer and the layers before it, never
// from a later one; no screen imports another screen; only tests and the testing folder reach into src/testing.
// src/host is split by role: its design tokens (host/styles) sit below lib, which reads them; the bridge, the
// contract and the adapter are the low "host" layer that the app core builds on; the status strip is drawn with the
// kit; the boot is an entry, like main.tsx, that may import any layer and that no layer imports.
import path from "node:path";

export const layerOrder = [
  "client",
  "host/styles",
  "lib",
  "host",
  "theme",
  "core",
  "services",
  "kit",
  "host/status-strip",
  "meeting",
  "shell",
  "screens",
  "host/boot",
];

/** The layer of a file's top folders: host's subfolders have their own, every other folder is its top folder. */
function layerOf(folders) {
  if (folders.top !== "host") return folders.top;
  return ["styles", "boot", "status-strip"].includes(folders.second) ? `host/${folders.second}` : "host";
}

/** The top folder under src/ of a file, or null when the file is outside src/. */
function topFolder(srcRoot, file) {
  const relative = path.relative(srcRoot, file);
  if (relative.startsWith("..") || path.isAbsolute(relative)) return null;
  const parts = relative.split(path.sep);
  return parts.length > 1 ? { top: parts[0], second: parts[1] ?? null } : { top: "", second: null };
}

function isTestFile(file) {
  return /\.test\.tsx?$/.test(file) || file.includes(`${path.sep}testing${path.sep}`);
}

export function layerRule(srcRoot) {
  return {
    meta: { type: "problem", schema: [], messages: { direction: "{{from}} may not import from {{to}}" } },
    create(context) {
      const file = context.filename;
      const from = topFolder(srcRoot, file);
      if (!from) return {};
      const check = (node, source) => {
        if (typeof source !== "string") return;
        let target;
        if (source.startsWith("@/")) target = path.join(srcRoot, source.slice(2));
        else if (source.startsWith(".")) target = path.resolve(path.dirname(file), source);
        else return;
        const to = topFolder(srcRoot, target);
        if (!to) return;
        const report = (toName) =>
          context.report({ node, messageId: "direction", data: { from: from.top || "src", to: toName } });
        if (to.top === "testing" && !isTestFile(file)) return report("testing");
        // The service client stands alone: it runs in Node and in every build of the interface.
        if (from.top === "client" && to.top !== "client" && !isTestFile(file)) return report(to.top || "src");
        const fromIndex = layerOrder.indexOf(layerOf(from));
        const toIndex = layerOrder.indexOf(layerOf(to));
        if (fromIndex >= 0 && toIndex > fromIndex) return report(layerOf(to));
        if (from.top === "screens" && to.top === "screens" && from.second !== to.second) {
          return report(`screens/${to.second}`);
        }
      };
      return {
        ImportDeclaration: (node) => check(node, node.source.value),
        ExportNamedDeclaration: (node) => node.source && check(node, node.source.value),
        ExportAllDeclaration: (node) => check(node, node.source.value),
        ImportExpression: (node) => node.source.type === "Literal" && check(node, node.source.value),
      };
    },
  };
}
