// Texts cut to the service's limits as it counts them.

/** At most `max` UTF-16 units, as the service counts them, without splitting a character in two. */
export function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  return /[\uD800-\uDBFF]$/.test(cut) ? cut.slice(0, -1) : cut;
}
