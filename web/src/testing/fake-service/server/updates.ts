// The update feed: GET /desktop/update/{target}/{arch}/{current_version} answers the manifest a test published when
// its version is newer than the running one, and 204 otherwise; the files it names are served under
// /desktop/files/{name}. In the manifest's texts "{base}" becomes the stand-in's own base URL.
import { z } from "zod";
import { answer, BadRequest, refusal, type Router } from "./stand-in.ts";

const VERSION = /^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/;

export const releaseSchema = z.strictObject({
  target: z.string().min(1).optional(),
  arch: z.string().min(1).optional(),
  manifest: z.looseObject({ version: z.string().regex(VERSION, "is not a version") }),
  files: z.record(z.string(), z.string()).optional(),
});

interface Release {
  target: string;
  arch: string;
  manifest: Record<string, unknown>;
}

function compareVersions(a: string, b: string): number {
  const parse = (version: string) => version.split("-")[0]!.split(".").map(Number);
  const [x, y] = [parse(a), parse(b)];
  for (let i = 0; i < 3; i += 1) if (x[i] !== y[i]) return x[i]! - y[i]!;
  return 0;
}

function substitute(value: unknown, base: string): unknown {
  if (typeof value === "string") return value.replaceAll("{base}", base);
  if (Array.isArray(value)) return value.map((entry) => substitute(entry, base));
  if (value && typeof value === "object") return Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, substitute(entry, base)]));
  return value;
}

export class Updates {
  private releases: Release[] = [];
  private files = new Map<string, Buffer>();

  /** A release for a target and architecture ("*" or absent: any), its files given as Base64. */
  publish(release: z.infer<typeof releaseSchema>): void {
    for (const name of Object.keys(release.files ?? {})) {
      if (!/^[A-Za-z0-9._-]+$/.test(name)) throw new BadRequest(`files.${name}: not a plain file name`);
    }
    const target = release.target ?? "*";
    const arch = release.arch ?? "*";
    this.releases = this.releases.filter((entry) => entry.target !== target || entry.arch !== arch);
    this.releases.push({ target, arch, manifest: release.manifest });
    for (const [name, base64] of Object.entries(release.files ?? {})) this.files.set(name, Buffer.from(base64, "base64"));
  }

  withdraw(): void {
    this.releases = [];
    this.files = new Map();
  }

  register(router: Router, base: () => string): void {
    router.add(
      "GET",
      "/desktop/update/:target/:arch/:version",
      (ctx) => {
        const { target, arch, version } = ctx.params as { target: string; arch: string; version: string };
        if (!VERSION.test(version)) throw new BadRequest("current_version: is not a version");
        const release = this.releases.find((entry) => (entry.target === "*" || entry.target === target) && (entry.arch === "*" || entry.arch === arch));
        if (!release || compareVersions(String(release.manifest.version), version) <= 0) return answer(204);
        return answer(200, substitute(release.manifest, base()));
      },
      { auth: "none" },
    );
    router.add(
      "GET",
      "/desktop/files/:name",
      (ctx) => {
        const file = this.files.get(ctx.params.name!);
        return file ? answer(200, file, { "content-type": "application/octet-stream" }) : refusal(404, "not_found", "No such file.");
      },
      { auth: "none" },
    );
  }
}
