// The stand-in's bundle: what tools/stand-in/server.js loads (the web build writes it to tools/stand-in/dist/).
export { createStandIn, type StandIn, type StandInOptions } from "./stand-in.ts";
export { DEMO_CODE, DEMO_EMAIL, NEW_CODE, NEW_EMAIL } from "../seed/index.ts";
