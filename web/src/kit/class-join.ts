// Joins the class names that are set: cx("btn", busy && "btn--busy", undefined) → "btn btn--busy".

export function cx(...names: (string | false | null | undefined | 0)[]): string {
  return names.filter(Boolean).join(" ");
}
