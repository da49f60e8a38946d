// The fake service's routes, made from the client's method table: a request's verb and path find the methods it
// may be. Literal segments win over placeholders ("/v1/places/not-places" before "/v1/places/:id"), and a
// placeholder matches only a value its check accepts.
import type { MethodSpec, ParamRule } from "../../client/api/define.ts";
import { paramSegment } from "../../client/api/params.ts";
import { API_METHODS } from "../../client/api/table.ts";

type Segment = { literal: string } | { param: string; rule: ParamRule };

export interface Route {
  name: string;
  spec: MethodSpec;
  segments: Segment[];
  literals: number;
}

export const routes: Route[] = Object.entries(API_METHODS as Record<string, MethodSpec>).map(([name, spec]) => {
  const segments = spec.path
    .split("/")
    .slice(1)
    .map((part): Segment => {
      if (!part.startsWith(":")) return { literal: part };
      const param = part.slice(1);
      return { param, rule: spec.params.find((entry) => entry.name === param)!.rule };
    });
  return { name, spec, segments, literals: segments.filter((segment) => "literal" in segment).length };
});

export type RouteMatch =
  | { kind: "found"; candidates: { route: Route; params: Record<string, string> }[] }
  | { kind: "bad_param"; route: Route; param: string }
  | { kind: "none" };

function decode(part: string): string | null {
  try {
    return decodeURIComponent(part);
  } catch {
    return null;
  }
}

/** The methods a request may be, those with the most literal segments first. */
export function matchRoute(verb: string, pathname: string): RouteMatch {
  const parts = pathname.split("/").slice(1);
  const shaped = routes.filter(
    (route) =>
      route.spec.verb === verb &&
      route.segments.length === parts.length &&
      route.segments.every((segment, index) => !("literal" in segment) || segment.literal === parts[index]),
  );
  if (shaped.length === 0) return { kind: "none" };
  const candidates: { route: Route; params: Record<string, string> }[] = [];
  let refused: { route: Route; param: string } | null = null;
  for (const route of shaped) {
    const params: Record<string, string> = {};
    const failing = route.segments.findIndex((segment, index) => {
      if ("literal" in segment) return false;
      const value = decode(parts[index]!);
      if (value === null || paramSegment(segment.rule, value) === null) return true;
      params[segment.param] = value;
      return false;
    });
    if (failing < 0) candidates.push({ route, params });
    else refused ??= { route, param: (route.segments[failing] as { param: string }).param };
  }
  if (candidates.length === 0) return { kind: "bad_param", ...refused! };
  const most = Math.max(...candidates.map((candidate) => candidate.route.literals));
  return { kind: "found", candidates: candidates.filter((candidate) => candidate.route.literals === most) };
}
