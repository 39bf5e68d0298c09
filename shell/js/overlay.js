// Runs in the isolated world "kalmora-bridge" of the top frame. Reports the
// boxes of the elements marked data-overlay-region, in viewport pixels,
// whenever they change, so that the shell keeps the windows stacked above
// this one clear of them (a drop-down menu stays visible and clickable).
(function () {
  "use strict";
  var last = "[]";
  var queued = false;

  function measure() {
    queued = false;
    var boxes = [];
    var marked = document.querySelectorAll("[data-overlay-region]");
    for (var i = 0; i < marked.length; i++) {
      var r = marked[i].getBoundingClientRect();
      if (r.width > 0 && r.height > 0)
        boxes.push([Math.floor(r.left), Math.floor(r.top), Math.ceil(r.right) - Math.floor(r.left),
                    Math.ceil(r.bottom) - Math.floor(r.top)]);
    }
    var text = JSON.stringify(boxes);
    if (text === last) return;
    last = text;
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.kalmora_overlay) handlers.kalmora_overlay.postMessage(text);
  }

  function schedule() {
    if (queued) return;
    queued = true;
    requestAnimationFrame(measure);
  }

  new MutationObserver(schedule).observe(document, {
    subtree: true, childList: true, attributes: true,
  });
  window.addEventListener("resize", schedule);
})();
