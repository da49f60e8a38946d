// The desktop's security policy allows no eval. Without this, zod probes for it with new Function when its first
// schema is made, which the policy reports as a violation. zod keeps its settings in one object on globalThis, shared
// by every copy of it and taken as found when it loads, so the setting goes there without loading zod: a window loads
// zod only once it checks a service's answer. Imported first by the page's entry.
const shared = globalThis as { __zod_globalConfig?: { jitless?: boolean } };
(shared.__zod_globalConfig ??= {}).jitless = true;
