// The page's entry: the stylesheet, then the boot that builds what this window shows.
import "./host/no-eval.ts";
import "virtual:quv-tokens.css";
import "./host/styles/app.css";
import { boot } from "./host/boot/boot.tsx";

boot(document).catch((error: unknown) => {
  // Without app_info the page has nothing to show; the error stays visible to whoever inspects the window.
  console.error(error);
});
