// Runs in the isolated world "kalmora-bridge" of the top frame, out of reach of
// page scripts. Carries requests from the page world to the native handler and
// answers back. The origin is read here, never taken from the page.
(function () {
  "use strict";

  // Set by the shell in this world before this script: the application
  // origin and the largest message the bridge takes.
  var facts = window.__KALMORA_BRIDGE__ || {
    appOrigin: "",
    maxMessageBytes: 0,
    tooLargeText: "IPC message refused",
  };

  // Names this document to the shell; a later document of the same web view
  // has another, so nothing meant for this one reaches it.
  var documentToken = (function () {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.prototype.map
      .call(bytes, function (b) {
        return (b + 256).toString(16).slice(1);
      })
      .join("");
  })();

  // The shell delivers event callbacks through this, naming the document
  // that registered them.
  Object.defineProperty(window, "__kalmoraDeliverCallback", {
    value: function (token, detail) {
      if (token !== documentToken) return;
      document.dispatchEvent(new CustomEvent("kalmora-ipc-callback", { detail: detail }));
    },
  });

  function utf8Length(text) {
    var n = text.length;
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c >= 0x80) n += c >= 0x800 && (c < 0xd800 || c > 0xdfff) ? 2 : 1;
    }
    return n;
  }

  function tooLarge(text) {
    if (text.length > facts.maxMessageBytes) return true;
    return text.length * 3 > facts.maxMessageBytes && utf8Length(text) > facts.maxMessageBytes;
  }

  // Calls refused here, in the page's own process, cost the browser's main
  // thread nothing however large they are: every call of a document of
  // another origin, and any message above the limit. The shell checks both
  // again.
  // Gives {text} to post, or {refused} with the rejection.
  function checkBeforePosting(cmd, message) {
    if (location.origin !== facts.appOrigin)
      return { refused: "Command " + cmd + " not allowed by ACL" };
    var text = JSON.stringify(message);
    return tooLarge(text) ? { refused: facts.tooLargeText } : { text: text };
  }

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

    var message = { id: req.id, cmd: req.cmd, origin: location.origin, doc: documentToken };
    if ("bytes" in req) message.bytes = req.bytes;
    else message.args = req.args;

    var reply;
    try {
      var checked = checkBeforePosting(req.cmd, message);
      if ("refused" in checked) {
        respond(req.id, false, checked.refused);
        return;
      }
      reply = handler.postMessage(checked.text);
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
