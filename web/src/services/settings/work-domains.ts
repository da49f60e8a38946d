// Work domains: what the user types reduced to a bare domain, and the checks before it joins the list.

export const WORK_DOMAINS_MAX = 10;
export const WORK_DOMAIN_TEXT_MAX = 253;

export const DOMAIN_COPY = {
  invalid: "That isn't a domain QUV can use. Type it like example.com.",
  listed: (domain: string) => `${domain} is already on the list.`,
  full: "You have 10 work domains, the most QUV keeps. Remove one first.",
  removed: (domain: string) => `Removed ${domain}`,
} as const;

const LABEL = /^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/;

/** The domain in what was typed (an address, a web address or a domain), or null when there is none. */
export function normaliseDomain(text: string): string | null {
  let domain = text.trim().toLowerCase();
  domain = domain.slice(domain.lastIndexOf("@") + 1);
  domain = domain.replace(/^[a-z][a-z0-9+.-]*:\/\//, "");
  domain = domain.split(/[/?#:]/)[0] ?? "";
  if (domain.startsWith("www.")) domain = domain.slice(4);
  if (domain.endsWith(".")) domain = domain.slice(0, -1);
  const labels = domain.split(".");
  if (domain.length === 0 || domain.length > WORK_DOMAIN_TEXT_MAX || labels.length < 2) return null;
  if (!labels.every((label) => LABEL.test(label))) return null;
  return /^[a-z]{2,63}$/.test(labels[labels.length - 1]!) ? domain : null;
}

/** The list with the typed domain added, or what stands against it. */
export function addDomain(list: readonly string[], text: string): { list: string[] } | { problem: string } {
  const domain = normaliseDomain(text);
  if (!domain) return { problem: DOMAIN_COPY.invalid };
  if (list.includes(domain)) return { problem: DOMAIN_COPY.listed(domain) };
  if (list.length >= WORK_DOMAINS_MAX) return { problem: DOMAIN_COPY.full };
  return { list: [...list, domain] };
}
