// The shell's page API, injected into every frame before any page script.
//
//   window.__TL_SHELL__.core.invoke(name, args) -> Promise
//   window.__TL_SHELL__.event.listen(name, handler) -> Promise<unlisten function>
//   window.__TL_SHELL__.event.unlisten(name, eventId), .emit(name, payload),
//   .emitTo(target, name, payload)
//
// A call is POSTed to ipc://localhost/<name> with the run's invoke key in a request header.
// Where a document cannot reach that scheme (a page policy that blocks it, say), calls of the
// top frame go to the script message handler instead, and their answers come back through
// __TL_SHELL_INTERNALS__.settle, matched by call id; that route serves the top frame only, so
// other frames have no second route. Answers are JSON texts that are parsed, never evaluated.
//
// Every call is sent once, on one route. Which route a document uses is found out once, by a
// probe of the scheme before its first call: a failed request of a call may have reached the
// shell (a navigation aborts requests that the shell has already run), so it is never sent
// again; its call rejects instead.
(function () {
  "use strict";
  if (window.__TL_SHELL__) {
    return;
  }

  // Filled in by the shell at run time. The top frame, and no other, gets a copy of this script
  // with the run's top-frame key in it, injected before the copy for every frame (which then
  // finds the API installed and stops); other frames get the copy whose key is empty.
  const invokeKey = "@@TOLVO_INVOKE_KEY@@";
  const topKeyText = "@@TOLVO_TOP_FRAME_KEY@@";
  const topKey = topKeyText === "" ? null : topKeyText;
  const handlerName = "tolvoShellIpc";

  // Page scripts run after this one and may replace globals, prototypes and their methods; keep
  // the originals of everything that sees a key. Objects that hold a key have no prototype, so
  // that no look-up of a member they lack reaches a getter or setter a page has put on
  // Object.prototype.
  const nativeFetch = window.fetch ? window.fetch.bind(window) : null;
  const NativePromise = Promise;
  const parseJson = JSON.parse;
  const stringifyJson = JSON.stringify;
  const createObject = Object.create;
  const applyFunction = Reflect.apply;
  const messageHandler =
    window.webkit && window.webkit.messageHandlers
      ? window.webkit.messageHandlers[handlerName] || null
      : null;
  const postToShell = messageHandler ? messageHandler.postMessage : null;

  function rejected(reason) {
    return new NativePromise((resolve, reject) => reject(reason));
  }

  // Call and handler ids start at a random point in each document. Answers of the message
  // route and events are run in the window's top document only, so ids counted from 1 in
  // every frame and every new document would let an iframe's event, or a late answer to the
  // document before, reach the handler or call of the same number here.
  let nextId = crypto.getRandomValues(new Uint32Array(1))[0] * 0x100000 + 1;
  // "scheme", "message" or "none" once the probe has answered; until then calls wait for it.
  let route = null;
  let probe = null;
  const pending = new Map(); // call id -> { resolve, reject }, for the message route
  const callbacks = new Map(); // handler id -> event handler
  const listeners = new Map(); // event id -> handler id

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  function bytesOf(value) {
    if (value instanceof ArrayBuffer) {
      return new Uint8Array(value);
    }
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  }

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function isWellFormed(text) {
    try {
      encodeURIComponent(text);
      return true;
    } catch (error) {
      return false;
    }
  }

  const unreachable =
    topKey === null
      ? "the shell's command channel is not available in this frame"
      : "the shell's command channel is not available";
  const answerLost = "the shell's answer to this call was lost; the call may have run";

  // Asks the scheme for nothing: any answer shows that this document's requests reach it.
  function probeScheme() {
    if (nativeFetch === null) {
      return NativePromise.resolve(false);
    }
    const init = createObject(null);
    init.method = "GET";
    return nativeFetch("ipc://localhost/", init).then(
      () => true,
      () => false
    );
  }

  function chooseRoute() {
    if (probe === null) {
      probe = probeScheme().then((works) => {
        route = works ? "scheme" : topKey !== null && postToShell ? "message" : "none";
        return route;
      });
    }
    return probe;
  }

  // A call's arguments as they go out, taken once when the call is made: their bytes (copied
  // when the call must wait, so that it sends them as they were), or their JSON text, which
  // the shell reads after admission on either route: arguments it cannot read are then
  // refused, not lost. Throws for arguments that JSON cannot write.
  function outgoing(args, waiting) {
    const out = createObject(null);
    if (isBytes(args)) {
      out.bytes = waiting ? bytesOf(args).slice() : bytesOf(args);
    } else {
      out.text = stringifyJson(args === undefined ? {} : args);
    }
    return out;
  }

  function viaMessage(name, out) {
    return new NativePromise((resolve, reject) => {
      const id = nextId++;
      const message = createObject(null);
      message.id = id;
      message.cmd = name;
      message.key = invokeKey;
      message.topKey = topKey;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        if (out.bytes !== undefined) {
          message.bytes = toBase64(out.bytes);
        } else {
          message.body = out.text;
        }
        applyFunction(postToShell, messageHandler, [message]);
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  function viaScheme(name, out) {
    const bytes = out.bytes !== undefined;
    const headers = createObject(null);
    headers["Content-Type"] = bytes ? "application/octet-stream" : "application/json";
    headers["Tolvo-Invoke-Key"] = invokeKey;
    const init = createObject(null);
    init.method = "POST";
    init.body = bytes ? out.bytes : out.text;
    init.headers = headers;
    return nativeFetch("ipc://localhost/" + encodeURIComponent(name), init).then(
      (response) =>
        response.text().then((text) => {
          const value = parseJson(text);
          if (response.ok) {
            return value;
          }
          throw value;
        }),
      () => {
        throw answerLost;
      }
    );
  }

  function send(where, name, out) {
    if (where === "scheme") {
      return viaScheme(name, out);
    }
    return where === "message" ? viaMessage(name, out) : rejected(unreachable);
  }

  function invoke(name, args) {
    try {
      name = String(name);
      // A lone UTF-16 surrogate has no UTF-8 form, so no route can carry such a name.
      if (!isWellFormed(name)) {
        return rejected("command name is not valid UTF-8");
      }
      if (route !== null) {
        return send(route, name, outgoing(args, false));
      }
      // Until the probe answers, the call waits with its arguments as they are now.
      const held = outgoing(args, true);
      return chooseRoute().then((where) => send(where, name, held));
    } catch (error) {
      // Arguments that JSON cannot write (a cycle, a BigInt): a rejection, as for any failure.
      return rejected(String(error));
    }
  }

  function settle(id, ok, text) {
    const call = pending.get(id);
    if (!call) {
      return;
    }
    pending.delete(id);
    let value;
    try {
      value = parseJson(text);
    } catch (error) {
      call.reject(String(error));
      return;
    }
    (ok ? call.resolve : call.reject)(value);
  }

  function dispatch(text) {
    const message = parseJson(text);
    for (const handlerId of message.handlers) {
      const handler = callbacks.get(handlerId);
      if (handler) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  }

  function unlisten(event, eventId) {
    const handlerId = listeners.get(eventId);
    listeners.delete(eventId);
    callbacks.delete(handlerId);
    return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") {
      return rejected("the event handler must be a function");
    }
    const handlerId = nextId++;
    callbacks.set(handlerId, handler);
    return invoke("plugin:event|listen", { event: event, handler: handlerId }).then(
      (eventId) => {
        listeners.set(eventId, handlerId);
        return () => unlisten(event, eventId);
      },
      (error) => {
        callbacks.delete(handlerId);
        throw error;
      }
    );
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload });
  }

  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
  }

  function freezeGlobal(name, value) {
    Object.defineProperty(window, name, {
      value: Object.freeze(value),
      writable: false,
      configurable: false,
      enumerable: false,
    });
  }

  freezeGlobal("__TL_SHELL_INTERNALS__", { settle: settle, dispatch: dispatch });
  freezeGlobal("__TL_SHELL__", {
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listen, unlisten: unlisten, emit: emit, emitTo: emitTo }),
  });
})();
