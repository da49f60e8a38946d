// The update feed: GET /desktop/update/{target}/{arch}/{current_version} answers the manifest a test handed in
// when its version is newer than the running one, and 204 otherwise; the files the manifest names are served
// under /desktop/files/{name}. In the manifest's texts, "{base}" becomes the stand-in's own base URL.
import { BadRequest, object, optional, record, string } from './checks.js';
import { empty, json, notFound } from './http.js';

const VERSION = /^\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?$/;

export const releaseSchema = object({
  target: optional(string({ min: 1 })),
  arch: optional(string({ min: 1 })),
  manifest: (value, path) => {
    object({ version: string({ pattern: VERSION, what: 'is not a version' }) }, { strict: false })(value, path);
  },
  files: optional(record(string())),
});

function compareVersions(a, b) {
  const parse = (v) => v.split('-')[0].split('.').map(Number);
  const [x, y] = [parse(a), parse(b)];
  for (let i = 0; i < 3; i += 1) if (x[i] !== y[i]) return x[i] - y[i];
  return 0;
}

function substitute(value, base) {
  if (typeof value === 'string') return value.replaceAll('{base}', base);
  if (Array.isArray(value)) return value.map((entry) => substitute(entry, base));
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([key, entry]) => [key, substitute(entry, base)]));
  }
  return value;
}

function updatesOf(state) {
  state.updates ??= { releases: [], files: new Map() };
  return state.updates;
}

// A release for a target and architecture ("*" or absent: any); its files given as Base64.
export function publish(state, release) {
  const updates = updatesOf(state);
  updates.releases = updates.releases.filter((r) => r.target !== (release.target ?? '*') || r.arch !== (release.arch ?? '*'));
  updates.releases.push({ target: release.target ?? '*', arch: release.arch ?? '*', manifest: release.manifest });
  for (const [name, base64] of Object.entries(release.files ?? {})) {
    if (!/^[A-Za-z0-9._-]+$/.test(name)) throw new BadRequest(`files.${name}: not a plain file name`);
    updates.files.set(name, Buffer.from(base64, 'base64'));
  }
}

export function withdraw(state) {
  state.updates = { releases: [], files: new Map() };
}

export function register(router, state) {
  router.add(
    'GET',
    '/desktop/update/:target/:arch/:version',
    (ctx) => {
      const { target, arch, version } = ctx.params;
      if (!VERSION.test(version)) throw new BadRequest('current_version: is not a version');
      const release = updatesOf(state).releases.find(
        (r) => (r.target === '*' || r.target === target) && (r.arch === '*' || r.arch === arch),
      );
      if (!release || compareVersions(release.manifest.version, version) <= 0) return empty(204);
      return json(200, substitute(release.manifest, state.baseUrl));
    },
    { auth: 'none' },
  );
  router.add(
    'GET',
    '/desktop/files/:name',
    (ctx) => {
      const file = updatesOf(state).files.get(ctx.params.name);
      if (!file) throw notFound('No such file.');
      return { status: 200, body: file, headers: { 'content-type': 'application/octet-stream' } };
    },
    { auth: 'none' },
  );
}
