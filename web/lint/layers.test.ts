import path from "node:path";
import { RuleTester } from "eslint";
import { describe, it } from "vitest";
import { layerRule } from "./layers.js";

RuleTester.describe = describe;
RuleTester.it = it;

const srcRoot = "/project/src";
const at = (file: string) => path.join(srcRoot, file);
const tester = new RuleTester({ languageOptions: { ecmaVersion: 2024, sourceType: "module" } });

tester.run("layers", layerRule(srcRoot), {
  valid: [
    { filename: at("core/store.ts"), code: 'import { x } from "../client/api.ts";' },
    { filename: at("screens/home/page.tsx"), code: 'import { x } from "@/kit/button.tsx";' },
    { filename: at("screens/home/page.tsx"), code: 'import { x } from "./part.tsx";' },
    { filename: at("kit/button.tsx"), code: 'import { x } from "./button.test.tsx";' },
    { filename: at("kit/button.test.tsx"), code: 'import { x } from "../testing/fake-host.ts";' },
    { filename: at("lib/words.ts"), code: 'import { z } from "zod";' },
    { filename: at("kit/ring.tsx"), code: 'import { x } from "../theme/look.ts";' },
    { filename: at("host/adapter/session.ts"), code: 'import { x } from "../../client/errors.ts";' },
    { filename: at("host/adapter/windows.ts"), code: 'import { x } from "../../lib/motion.ts";' },
    { filename: at("host/adapter/windows.ts"), code: 'import { x } from "../contract/call.ts";' },
    { filename: at("lib/tokens.ts"), code: 'import { x } from "../host/styles/tokens.ts";' },
    { filename: at("core/app.ts"), code: 'import { x } from "../host/adapter/types.ts";' },
    { filename: at("host/boot/boot.tsx"), code: 'import { x } from "../../screens/home/page.tsx";' },
    { filename: at("main.tsx"), code: 'import { x } from "./host/boot/boot.tsx";' },
    { filename: at("host/status-strip/status-strip.tsx"), code: 'import { x } from "../../kit/button.tsx";' },
  ],
  invalid: [
    { filename: at("client/api.ts"), code: 'import { x } from "../core/store.ts";', errors: 1 },
    { filename: at("lib/words.ts"), code: 'import { x } from "@/screens/home/page.tsx";', errors: 1 },
    { filename: at("kit/button.tsx"), code: 'export { x } from "../shell/routes.tsx";', errors: 1 },
    { filename: at("theme/apply.ts"), code: 'import { x } from "../core/prefs.ts";', errors: 1 },
    { filename: at("core/store.ts"), code: 'const m = import("../services/live.ts");', errors: 1 },
    { filename: at("screens/home/page.tsx"), code: 'import { x } from "../settings/page.tsx";', errors: 1 },
    { filename: at("host/boot/boot.tsx"), code: 'import { x } from "../../testing/fake-host.ts";', errors: 1 },
    { filename: at("client/api-client.ts"), code: 'import { x } from "../host/contract/call.ts";', errors: 1 },
    { filename: at("host/adapter/recorder.ts"), code: 'import { x } from "../../kit/voice/level.ts";', errors: 1 },
    { filename: at("host/contract/call.ts"), code: 'import { x } from "../../theme/look.ts";', errors: 1 },
    { filename: at("lib/words.ts"), code: 'import { x } from "../host/adapter/windows.ts";', errors: 1 },
    { filename: at("host/styles/tokens.ts"), code: 'import { x } from "../../lib/words.ts";', errors: 1 },
    { filename: at("shell/routes.tsx"), code: 'import { x } from "../host/boot/boot.tsx";', errors: 1 },
    { filename: at("kit/page.tsx"), code: 'import { x } from "../host/status-strip/status-strip.tsx";', errors: 1 },
  ],
});
