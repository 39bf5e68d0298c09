// Native dialogs for pages: adds `__APP__.dialog` and replaces the page's
// alert() and confirm() by native message dialogs.
(function () {
  "use strict";
  var api = window.__APP__;
  if (!api || !api.core || typeof api.core.invoke !== "function") return;
  var invoke = api.core.invoke;

  function textOf(args, value) {
    return args.length ? String(value) : "";
  }

  // `options` is a title text or {title, kind, okLabel, cancelLabel}.
  function messageArgs(message, options, buttons) {
    var o = typeof options === "string" ? { title: options } : options || {};
    return {
      message: String(message),
      title: o.title,
      kind: o.kind,
      buttons: buttons,
      okLabel: o.okLabel,
      cancelLabel: o.cancelLabel,
    };
  }

  // The message command answers true when the affirmative button was pressed.
  function twoButtons(buttons) {
    return function (message, options) {
      return invoke("plugin:dialog|message", messageArgs(message, options, buttons)).then(
        function (answer) {
          return answer === true;
        }
      );
    };
  }

  api.dialog = {
    message: function (message, options) {
      return invoke("plugin:dialog|message", messageArgs(message, options, "Ok"));
    },
    ask: twoButtons("YesNo"),
    confirm: twoButtons("OkCancel"),
    // {title, defaultPath, filters: [{name, extensions}], multiple, directory}
    open: function (options) {
      return invoke("plugin:dialog|open", options || {});
    },
    // {title, defaultPath, filters: [{name, extensions}]}
    save: function (options) {
      return invoke("plugin:dialog|save", options || {});
    },
  };

  // alert() shows its text and returns at once, without waiting for the dialog.
  window.alert = function (message) {
    invoke("plugin:dialog|message", { message: textOf(arguments, message) }).catch(
      function () {}
    );
  };

  window.confirm = function (message) {
    return invoke("plugin:dialog|confirm", { message: textOf(arguments, message) });
  };
})();
