// Test page of the framework's tests: runs its scenario through the bridge and reports each result back through
// the command "report", so the native test sees what the page saw.
const bridge = window.__QUV__;

function describe(value) {
  if (value instanceof ArrayBuffer) return { kind: "bytes", bytes: Array.from(new Uint8Array(value)) };
  if (value instanceof Error) return { kind: "error", name: value.name, message: value.message };
  return { kind: typeof value, value: value === undefined ? null : value };
}

async function settle(promise) {
  try {
    return { ok: true, ...describe(await promise) };
  } catch (error) {
    return { ok: false, ...describe(error) };
  }
}

// The one value of the object store "values" in the database "framework-test" (undefined when absent), then `next`.
function keptValue(next) {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open("framework-test", 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore("values");
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const database = opening.result;
      const transaction = database.transaction("values", "readwrite");
      const store = transaction.objectStore("values");
      const reading = store.get("kept");
      let value;
      reading.onsuccess = () => {
        value = reading.result;
        if (next !== undefined) store.put(next, "kept");
      };
      transaction.oncomplete = () => {
        database.close();
        resolve(value === undefined ? null : value);
      };
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

async function main() {
  if (!bridge) {
    document.title = "no bridge";
    return;
  }
  const report = (name, result) => bridge.invoke("report", { name, result });
  if (bridge.label === "storage") {
    // What an earlier start left, then this start's own values.
    const earlier = { local: localStorage.getItem("kept"), indexed: await keptValue("kept") };
    localStorage.setItem("kept", "kept");
    await report("storage", earlier);
    return;
  }
  await report("ready", { label: bridge.label, shell: bridge.shell, path: location.pathname });
  if (bridge.label !== "main") {
    // A script of this page that goes around the bridge knows no invoke key: its call is dropped, unanswered.
    window.webkit.messageHandlers.quv.postMessage(
      JSON.stringify({ key: "0".repeat(32), id: 1, cmd: "echo", args: { value: "forged" } }),
    );
    await report("forged", { posted: true });
    return;
  }
  await report("value", await settle(bridge.invoke("echo", { value: { n: 1, text: "é\u2028" } })));
  await report("ipc-error", await settle(bridge.invoke("fail_object")));
  await report("string-error", await settle(bridge.invoke("fail_text")));
  await report("bytes", await settle(bridge.invoke("bytes")));
  await report("not-found", await settle(bridge.invoke("no_such_command")));
  await report("acl", await settle(bridge.invoke("plugin:window|set_size", { value: { width: 10, height: 10 } })));
  // Every way a page could open a connection of its own, to each loopback and *.localhost address it is given.
  const targets = await bridge.invoke("network_targets");
  const fetched = [];
  for (const url of targets.http) {
    // A listener that is reached never answers: the time limit keeps a failing run short.
    fetched.push(await settle(fetch(url, { signal: AbortSignal.timeout(2000) }).then((response) => response.status)));
    try {
      const request = new XMLHttpRequest();
      request.open("GET", url);
      request.send();
    } catch (error) {}
    try {
      navigator.sendBeacon(url, "beacon");
    } catch (error) {}
    try {
      new EventSource(url);
    } catch (error) {}
    new Image().src = url;
  }
  for (const url of targets.ws) {
    try {
      new WebSocket(url);
    } catch (error) {}
  }
  await new Promise((resolve) => setTimeout(resolve, 300));
  await report("fetch", fetched);
  // Exports and "Save file": an object URL through `download` links, and one opened without a link.
  const saved = URL.createObjectURL(new Blob(["a,b\n1,2\n"], { type: "text/csv" }));
  // One at a time: a navigation of the page, a download's first step, cancels one still being decided.
  const pause = () => new Promise((resolve) => setTimeout(resolve, 300));
  for (const name of ["../../week.csv", "week.csv", ".hidden.csv"]) {
    const link = document.createElement("a");
    link.href = saved;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    await pause();
  }
  location.href = saved;
  await new Promise((resolve) => setTimeout(resolve, 300));
  await report("downloads", { href: location.href });
  const opened = window.open("https://example.com/", "_blank");
  await report("window-open", { opened: opened !== null });
  const frame = document.createElement("iframe");
  frame.src = "/nested/index.html";
  await new Promise((resolve) => {
    frame.onload = resolve;
    document.body.appendChild(frame);
  });
  await report("iframe", { bridge: typeof frame.contentWindow.__QUV__ !== "undefined", hasHandler: !!frame.contentWindow.webkit });
  location.href = "https://example.com/";
  await new Promise((resolve) => setTimeout(resolve, 300));
  await report("after-navigation", { href: location.href });
  const heard = [];
  await bridge.listen("test://to-label", (e) => {
    heard.push(["label", e.payload]);
    report("event", heard);
  });
  await bridge.listen("test://to-all", (e) => {
    heard.push(["all", e.payload]);
    report("event", heard);
  });
  const levels = bridge.channel((value) => report("channel", value));
  await report("listening", await settle(bridge.invoke("start_events", { levels })));
}

main().catch((error) => report("failed", String(error)));
