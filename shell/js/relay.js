// Runs in the isolated world "kalmora-bridge" of the top frame, out of reach of
// page scripts. Carries requests from the page world to the native handler and
// answers back. The origin is read here, never taken from the page.
//
// A request is the page's JSON text {"id", "cmd", "args" | "bytes"}, passed on
// as it stands behind three lines the relay writes itself:
//   kind "\n" origin "\n" document token "\n" request
// kind "call" carries a whole request; a request longer than one piece goes
// as "part" posts, each acknowledged with "more", and a closing "end" post.
// The shell answers {"id", "ok", "value"}, which goes back to the page as it
// stands, or {"ok", "value"} when it could not read the id.
(function () {
  "use strict";

  // Set by the shell in this world before this script: the application
  // origin, the largest message the bridge takes and the longest post.
  var facts = window.__KALMORA_BRIDGE__ || {
    appOrigin: "",
    maxMessageBytes: 0,
    pieceLength: 0,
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

  function tooLarge(detail) {
    var length = head.length + detail.length;
    if (length > facts.maxMessageBytes) return true;
    return length * 3 > facts.maxMessageBytes && utf8Length(head + detail) > facts.maxMessageBytes;
  }

  // A document keeps the origin it was made with.
  var origin = location.origin;
  var head = origin + "\n" + documentToken + "\n";
  var callHead = "call\n" + head;

  var handler = null;
  function nativeHandler() {
    if (!handler) {
      var handlers = window.webkit && window.webkit.messageHandlers;
      handler = (handlers && handlers.kalmora_ipc) || null;
    }
    return handler;
  }

  function deliver(text) {
    document.dispatchEvent(new CustomEvent("kalmora-ipc-response", { detail: text }));
  }

  // Answers a request the relay itself settles; nothing for one that is not
  // a request at all.
  function respond(detail, ok, value) {
    var req;
    try {
      req = JSON.parse(detail);
    } catch (e) {
      return;
    }
    if (req === null || typeof req !== "object" || typeof req.id !== "number") return;
    var text = typeof value === "function" ? value(req) : value;
    deliver(JSON.stringify({ id: req.id, ok: ok, value: text }));
  }

  function refusedByAcl(req) {
    return "Command " + req.cmd + " not allowed by ACL";
  }

  function failed(detail, error) {
    respond(detail, false, String((error && error.message) || error));
  }

  function answered(detail, text) {
    if (typeof text !== "string") {
      respond(detail, false, "malformed reply");
    } else if (text.startsWith('{"id":')) {
      deliver(text);
    } else if (text.startsWith('{"ok":')) {
      // The shell could not read the request's id: the relay can.
      var reply = JSON.parse(text);
      respond(detail, reply.ok === true, reply.value);
    } else {
      respond(detail, false, "malformed reply");
    }
  }

  // Posts of a long request go one after the other, each after the shell has
  // taken the one before, and nothing else is posted between them; `queue`
  // settles once the last long request so far has been posted whole.
  var queue = null;

  function postInPieces(h, detail) {
    var at = 0;
    function next() {
      var end = Math.min(at + facts.pieceLength, detail.length);
      var c = detail.charCodeAt(end - 1);
      if (end < detail.length && c >= 0xd800 && c <= 0xdbff) end -= 1;  // keep pairs whole
      var kind = end < detail.length ? "part\n" : at === 0 ? "call\n" : "end\n";
      var piece = detail.slice(at, end);
      at = end;
      if (at >= detail.length) return { answer: h.postMessage(kind + head + piece) };
      return h.postMessage(kind + head + piece).then(function (ack) {
        return ack === "more" ? next() : { answer: Promise.resolve(ack) };
      });
    }
    return Promise.resolve().then(next);
  }

  function post(h, detail) {
    if (!queue && head.length + detail.length <= facts.pieceLength)
      return h.postMessage(callHead + detail);
    var before = queue || Promise.resolve();
    var posted = before.then(function () {
      return postInPieces(h, detail);
    });
    var mine = posted.then(
      function () {},
      function () {}
    );
    queue = mine;
    mine.then(function () {
      if (queue === mine) queue = null;
    });
    return posted.then(function (sent) {
      return sent.answer;
    });
  }

  // Calls refused here, in the page's own process, cost the browser's main
  // thread nothing however large they are: every call of a document of
  // another origin, and any message above the limit. The shell checks both
  // again.
  document.addEventListener("kalmora-ipc-request", function (event) {
    var detail = event.detail;
    if (typeof detail !== "string") return;
    var h = nativeHandler();
    if (!h) return;
    if (origin !== facts.appOrigin) {
      respond(detail, false, refusedByAcl);
      return;
    }
    if (tooLarge(detail)) {
      respond(detail, false, facts.tooLargeText);
      return;
    }
    var reply;
    try {
      reply = post(h, detail);
    } catch (e) {
      failed(detail, e);
      return;
    }
    reply.then(
      function (text) {
        answered(detail, text);
      },
      function (error) {
        failed(detail, error);
      }
    );
  });
})();
