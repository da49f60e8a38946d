// The build's screens registered with the shell, for tests that render the app as the boot does.
export { registerBuildScreens } from "../host/boot/screens.ts";
