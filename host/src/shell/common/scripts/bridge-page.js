// The page's side of the bridge, in the page's own world on the top frame: the usual
// window.webkit.messageHandlers[name].postMessage, answering a promise, carried to the relay as
// events. The host substitutes the three names.
(() => {
  const BRIDGE = "@BRIDGE_NAME@";
  const REQUEST = "@REQUEST_EVENT@";
  const REPLY = "@REPLY_EVENT@";
  const pending = new Map();
  let last = 0;
  window.addEventListener(REPLY, (event) => {
    if (typeof event.detail !== "string") return;
    const result = JSON.parse(event.detail);
    const call = pending.get(result.id);
    if (!call) return;
    pending.delete(result.id);
    if ("error" in result) call.reject(new Error(result.error));
    else call.resolve(result.value);
  });
  const handler = Object.freeze({
    postMessage(message) {
      const id = ++last;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        window.dispatchEvent(new CustomEvent(REQUEST, { detail: JSON.stringify({ id, message }) }));
      });
    },
  });
  // Said in full: a defined property keeps the attributes of one that was there before.
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: Object.freeze({ [BRIDGE]: handler }) }),
    writable: false,
    configurable: false,
  });
})();
