// The desktop's security policy allows no eval. Without this, zod probes for it with new Function when its first
// schema is made, which the policy reports as a violation. Imported first by the page's entry.
import { z } from "zod";

z.config({ jitless: true });
