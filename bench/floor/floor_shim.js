// The floor program's page shim, injected into every frame before any page script: the same
// page interface as the shell's, window.__TL_SHELL__.core.invoke(name, args) -> Promise, over
// the least the stack offers. A call POSTs the arguments' JSON text to ipc://localhost/<name>;
// where that request cannot be made (a page policy that blocks it), calls go to the script
// message handler with reply, which carries the arguments as a value and answers with one.
(function () {
  "use strict";
  if (window.__TL_SHELL__) {
    return;
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers ? handlers.tolvoFloor : undefined;
  let schemeWorks = true;

  function viaMessage(name, args) {
    if (!handler) {
      return Promise.reject("no script message handler in this frame");
    }
    return handler.postMessage({ cmd: name, args: args === undefined ? {} : args });
  }

  function viaScheme(name, args) {
    return fetch("ipc://localhost/" + encodeURIComponent(name), {
      method: "POST",
      body: JSON.stringify(args === undefined ? {} : args),
    });
  }

  function invoke(name, args) {
    if (!schemeWorks) {
      return viaMessage(name, args);
    }
    return viaScheme(name, args).then(
      (response) =>
        response.text().then((text) => {
          const value = JSON.parse(text);
          if (response.ok) {
            return value;
          }
          throw value;
        }),
      () => {
        schemeWorks = false;
        return viaMessage(name, args);
      }
    );
  }

  window.__TL_SHELL__ = Object.freeze({ core: Object.freeze({ invoke: invoke }) });
})();
