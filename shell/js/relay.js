// Runs in the isolated world "kalmora-bridge" of the top frame, out of reach of
// page scripts. Carries requests from the page world to the native handler and
// answers back. The origin is read here, never taken from the page.
(function () {
  "use strict";

  function isRequest(req) {
    if (req === null || typeof req !== "object" || Array.isArray(req)) return false;
    if (typeof req.id !== "number" || !Number.isFinite(req.id)) return false;
    if (typeof req.cmd !== "string") return false;
    if ("bytes" in req) {
      return (
        Array.isArray(req.bytes) &&
        req.bytes.every(function (b) {
          return Number.isInteger(b) && b >= 0 && b <= 255;
        })
      );
    }
    return true;
  }

  function respond(id, ok, value) {
    var detail = JSON.stringify({ id: id, ok: ok, value: value });
    document.dispatchEvent(new CustomEvent("kalmora-ipc-response", { detail: detail }));
  }

  document.addEventListener("kalmora-ipc-request", function (event) {
    if (typeof event.detail !== "string") return;
    var req;
    try {
      req = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!isRequest(req)) return;

    var handlers = window.webkit && window.webkit.messageHandlers;
    var handler = handlers && handlers.kalmora_ipc;
    if (!handler) return;

    var message = { id: req.id, cmd: req.cmd, origin: location.origin };
    if ("bytes" in req) message.bytes = req.bytes;
    else message.args = req.args;

    var reply;
    try {
      reply = handler.postMessage(JSON.stringify(message));
    } catch (e) {
      respond(req.id, false, String((e && e.message) || e));
      return;
    }
    Promise.resolve(reply).then(
      function (text) {
        var answer;
        try {
          answer = typeof text === "string" ? JSON.parse(text) : text;
        } catch (e) {
          answer = null;
        }
        if (answer === null || typeof answer !== "object") {
          respond(req.id, false, "malformed reply to " + req.cmd);
          return;
        }
        respond(req.id, answer.ok === true, answer.value);
      },
      function (error) {
        // The native side failed the message itself (no answer was given).
        respond(req.id, false, String((error && error.message) || error));
      }
    );
  });
})();
