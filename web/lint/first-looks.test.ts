// A small window's first look draws while the app's code loads: what it loads with it must be none of that code, or
// the window waits for all of it again before it shows anything.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const sources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../src");

/** The modules a module loads with it, followed through its value imports (type-only ones load nothing). */
function loadedWith(entry: string): { files: string[]; packages: string[] } {
  const files = new Set<string>();
  const packages = new Set<string>();
  const visit = (file: string) => {
    if (files.has(file)) return;
    files.add(file);
    const tree = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest);
    for (const statement of tree.statements) {
      const typeOnly = ts.isImportDeclaration(statement) ? statement.importClause?.isTypeOnly : ts.isExportDeclaration(statement) ? statement.isTypeOnly : true;
      const from = (statement as ts.ImportDeclaration | ts.ExportDeclaration).moduleSpecifier;
      if (typeOnly || !from || !ts.isStringLiteral(from)) continue;
      const name = from.text;
      if (name.startsWith(".") || name.startsWith("@/")) {
        const target = name.startsWith("@/") ? path.join(sources, name.slice(2)) : path.resolve(path.dirname(file), name);
        if (/\.tsx?$/.test(target)) visit(target);
      } else packages.add(name);
    }
  };
  visit(path.join(sources, entry));
  return { files: [...files].map((file) => path.relative(sources, file)), packages: [...packages] };
}

const firstLooks = readdirSync(path.join(sources, "screens"))
  .map((folder) => `screens/${folder}/first-look.tsx`)
  .filter((file) => statSync(path.join(sources, file), { throwIfNoEntry: false }));

describe("what a small window's first look loads", () => {
  it("includes the tray's", () => {
    expect(firstLooks).toContain("screens/tray/first-look.tsx");
  });

  it.each(firstLooks)("%s loads none of the app core, the query cache, the services or the service's schemas", (entry) => {
    const { files, packages } = loadedWith(entry);
    expect(files.filter((file) => /^(core\/(app-core\.ts|context\.tsx)|services\/|client\/schemas\/)/.test(file))).toEqual([]);
    expect(packages.filter((name) => name.startsWith("@tanstack/") || name === "zod")).toEqual([]);
  });
});
