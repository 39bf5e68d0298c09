// Runs in the isolated world "kalmora-bridge" of the top frame. Carries a
// page's request for the application origin's secret to the shell and the
// answer back; the shell answers only a top-level document of that origin,
// whose origin is read here, never taken from the page.
// Request: document event "kalmora-secret-request", detail {"id", "op"} as
// JSON text, "op" "read" or "create". Answer: "kalmora-secret-response",
// detail {"id", "ok", "value"}: the secret as base64 text, null when none is
// stored, or the reason it could not be had.
(function () {
  "use strict";

  function respond(id, ok, value) {
    var detail = JSON.stringify({ id: id, ok: ok, value: value });
    document.dispatchEvent(new CustomEvent("kalmora-secret-response", { detail: detail }));
  }

  document.addEventListener("kalmora-secret-request", function (event) {
    var req;
    try {
      req = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (req === null || typeof req !== "object" || typeof req.id !== "number") return;
    var handlers = window.webkit && window.webkit.messageHandlers;
    var handler = handlers && handlers.kalmora_secret;
    if (!handler) return;
    var message = { op: req.op, origin: location.origin, top: window.top === window };
    Promise.resolve()
      .then(function () {
        return handler.postMessage(JSON.stringify(message));
      })
      .then(
        function (text) {
          var answer = typeof text === "string" ? JSON.parse(text) : null;
          if (answer === null || typeof answer !== "object") throw new Error("malformed answer");
          respond(req.id, answer.ok === true, answer.value);
        },
        function (error) {
          respond(req.id, false, String((error && error.message) || error));
        }
      )
      .catch(function (error) {
        respond(req.id, false, String((error && error.message) || error));
      });
  });
})();
