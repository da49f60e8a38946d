export * from "./names.ts";
export * from "./schemas.ts";
export * from "./errors.ts";
export * from "./call.ts";
