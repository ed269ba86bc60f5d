// The relay, in a script world of its own on the top frame: it passes the page's calls, sent
// as events on the top window, to the real handler, which only this world can reach, and
// sends the answers back the same way. The host substitutes the three names.
(() => {
  const BRIDGE = "@BRIDGE_NAME@";
  const REQUEST = "@REQUEST_EVENT@";
  const REPLY = "@REPLY_EVENT@";
  const handler = window.webkit.messageHandlers[BRIDGE];
  const answer = (id, result) =>
    window.dispatchEvent(new CustomEvent(REPLY, { detail: JSON.stringify({ id, ...result }) }));
  window.addEventListener(REQUEST, (event) => {
    if (typeof event.detail !== "string") return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (typeof call !== "object" || call === null || typeof call.id !== "number") return;
    Promise.resolve()
      .then(() => handler.postMessage(call.message))
      .then(
        (value) => answer(call.id, { value: value ?? null }),
        (error) => answer(call.id, { error: String(error?.message ?? error) }),
      );
  });
})();
