// The page's side of the command channel, installed at document start into top-level frames of our origin.
// framework/README.md is its contract; the native side replaces the two placeholders.
(function () {
  "use strict";
  if (window.__QUV__) return;
  var post = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quv;
  if (!post) return;
  var label = __QUV_LABEL__;
  var key = __QUV_KEY__;
  // The native side reads no message longer than this many bytes; one of more UTF-16 units is surely longer.
  var maxMessage = __QUV_MAX_MESSAGE__;
  var nextId = 1;
  var calls = new Map();
  var channels = new Map();
  var listeners = new Map();

  function toBase64(bytes) {
    var text = "";
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function fromBase64(text) {
    var raw = atob(text);
    var bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes.buffer;
  }

  function invoke(cmd, args, options) {
    void options;
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var message = { key: key, id: id, cmd: String(cmd) };
      if (args instanceof ArrayBuffer) {
        message.bytes = toBase64(new Uint8Array(args));
      } else if (ArrayBuffer.isView(args)) {
        message.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
      } else {
        message.args = args === undefined ? {} : args;
      }
      var text;
      try {
        text = JSON.stringify(message);
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      if (text.length > maxMessage) {
        reject("Command " + message.cmd + " refused: its message cannot be read (over " + maxMessage + " bytes)");
        return;
      }
      calls.set(id, { resolve: resolve, reject: reject });
      post.postMessage(text);
    });
  }

  function channel(onmessage) {
    var id = nextId++;
    var object = {
      id: id,
      onmessage: typeof onmessage === "function" ? onmessage : function () {},
      toJSON: function () {
        return { __channel__: id };
      },
    };
    Object.defineProperty(object, "id", { value: id, writable: false });
    channels.set(id, object);
    return object;
  }

  function listen(event, handler, options) {
    var target = options && typeof options.target === "string" ? options.target : "any";
    return invoke("plugin:event|listen", { event: event, target: target }).then(function (eventId) {
      listeners.set(eventId, handler);
      var done = false;
      return function unlisten() {
        if (done) return Promise.resolve();
        done = true;
        listeners.delete(eventId);
        return invoke("plugin:event|unlisten", { event: event, eventId: eventId }).then(function () {});
      };
    });
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload }).then(
      function () {}
    );
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", {
      target: target,
      event: event,
      payload: payload === undefined ? null : payload,
    }).then(function () {});
  }

  function receive(message) {
    var call;
    switch (message.t) {
      case "ok":
      case "err":
      case "bin":
        call = calls.get(message.id);
        if (!call) return;
        calls.delete(message.id);
        if (message.t === "ok") call.resolve(message.v);
        else if (message.t === "bin") call.resolve(fromBase64(message.b));
        else call.reject(message.v);
        return;
      case "ch": {
        var target = channels.get(message.id);
        if (target) target.onmessage(message.v);
        return;
      }
      case "ev":
        for (var i = 0; i < message.ids.length; i++) {
          var handler = listeners.get(message.ids[i]);
          if (handler) handler({ event: message.event, payload: message.payload, id: message.ids[i] });
        }
        return;
    }
  }

  Object.defineProperty(window, "__QUV_IN__", { value: receive, writable: false, configurable: false });
  Object.defineProperty(window, "__QUV__", {
    value: Object.freeze({
      shell: true,
      label: label,
      invoke: invoke,
      listen: listen,
      emit: emit,
      emitTo: emitTo,
      channel: channel,
    }),
    writable: false,
    configurable: false,
  });
})();
