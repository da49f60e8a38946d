// Loads the stand-in service from the bundle the web build writes (dist/stand-in.cjs). The tests start the stand-in
// hundreds of times, so the bundle is compiled with V8's code cache: the first start writes dist/stand-in.cache,
// later starts skip most of the compiling. A cache V8 refuses (another Node, another bundle) is written again.
import { existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

export const bundle = fileURLToPath(new URL('./dist/stand-in.cjs', import.meta.url));
const cacheFile = fileURLToPath(new URL('./dist/stand-in.cache', import.meta.url));

export const NOT_BUILT =
  'the service is not built yet: run `make stand-in-bundle` at the top of the checkout ' +
  '(or `npm run build:stand-in` in web/), which writes tools/stand-in/dist/stand-in.cjs';

/**
 * The bundle's exports, or null when it has not been built. `saveCache()` writes the code cache when there was none
 * or V8 refused it; call it once the service has started, so the functions the start compiled are in it too.
 */
export function loadService() {
  if (!existsSync(bundle)) return null;
  const source = readFileSync(bundle, 'utf8');
  let cachedData;
  try {
    cachedData = readFileSync(cacheFile);
  } catch {
    cachedData = undefined;
  }
  const script = new vm.Script(`(function (exports, require, module) {${source}\n})`, { filename: bundle, cachedData });
  const module = { exports: {} };
  script.runInThisContext()(module.exports, createRequire(bundle), module);
  const stale = cachedData === undefined || script.cachedDataRejected;
  // Written whole or not at all (a temporary file renamed), as many stand-ins may start at once.
  const saveCache = () => {
    if (!stale) return;
    try {
      const temporary = `${cacheFile}.${process.pid}`;
      writeFileSync(temporary, script.createCachedData());
      renameSync(temporary, cacheFile);
    } catch {
      // A read-only checkout starts without the cache.
    }
  };
  return { ...module.exports, saveCache };
}
