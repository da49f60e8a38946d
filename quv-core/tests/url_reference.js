// Reference answers for the URL tests, from Node's built-in URL and URLSearchParams.
// Reads a JSON file { urls: [{input, base}], setters: [{href, name, value}], forms: [text] } named by the first
// argument and prints { urls: [...], setters: [...], forms: [...] } in the same order.
'use strict';
const fs = require('fs');

const request = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));

function fields(url) {
  return {
    href: url.href,
    protocol: url.protocol,
    username: url.username,
    password: url.password,
    host: url.host,
    hostname: url.hostname,
    port: url.port,
    pathname: url.pathname,
    search: url.search,
    hash: url.hash,
    origin: url.origin,
  };
}

function parse(input, base) {
  try {
    return base === null ? new URL(input) : new URL(input, base);
  } catch {
    return null;
  }
}

const urls = request.urls.map(({ input, base }) => {
  const url = parse(input, base);
  return url === null ? { failure: true } : fields(url);
});

const setters = request.setters.map(({ href, name, value }) => {
  const url = new URL(href);
  try {
    url[name] = value;
  } catch {
    // A refused href leaves the URL as it was, as our setter does.
  }
  return fields(url);
});

const forms = request.forms.map((text) => {
  const params = new URLSearchParams(text);
  const pairs = [...params];
  const serialized = params.toString();
  params.sort();
  return { pairs, serialized, sorted: params.toString() };
});

process.stdout.write(JSON.stringify({ urls, setters, forms }));
