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

  // Set by the shell in this world before this script.
  var facts = window.__KALMORA_SECRET__ || {
    appOrigin: "",
    maxRequestBytes: 0,
    tooLargeText: "secret request refused",
    refusedText: "not available to this page",
  };

  // Requests refused here, in the page's own process, cost the browser's
  // main thread nothing however large they are: every request of a document
  // that is not a top-level one of the application origin, and any above the
  // limit. The shell checks both again, the limit in bytes: a text this
  // small costs it nothing to measure, so characters are enough here.
  // Gives {text} to post, or {refused} with the reason.
  function checkBeforePosting(detail, message) {
    if (location.origin !== facts.appOrigin || window.top !== window)
      return { refused: facts.refusedText };
    if (detail.length > facts.maxRequestBytes) return { refused: facts.tooLargeText };
    var text = JSON.stringify(message);
    return text.length > facts.maxRequestBytes ? { refused: facts.tooLargeText } : { text: text };
  }

  function respond(id, ok, value) {
    var detail = JSON.stringify({ id: id, ok: ok, value: value });
    document.dispatchEvent(new CustomEvent("kalmora-secret-response", { detail: detail }));
  }

  document.addEventListener("kalmora-secret-request", function (event) {
    if (typeof event.detail !== "string") return;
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
    var reply;
    try {
      var checked = checkBeforePosting(event.detail, message);
      if ("refused" in checked) {
        respond(req.id, false, checked.refused);
        return;
      }
      reply = handler.postMessage(checked.text);
    } catch (e) {
      respond(req.id, false, String((e && e.message) || e));
      return;
    }
    Promise.resolve(reply)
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
