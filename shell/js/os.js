// Operating-system facts for pages: adds `__APP__.os`. The fixed facts come
// from the read-only global the native side defines before any script runs.
(function () {
  "use strict";
  var api = window.__APP__;
  if (!api || !api.core || typeof api.core.invoke !== "function") return;
  var invoke = api.core.invoke;
  var info = Object.assign({}, window.__KALMORA_OS__);

  function fact(key) {
    var value = info[key];
    return function () {
      return value;
    };
  }

  api.os = {
    arch: fact("arch"),
    eol: fact("eol"),
    exeExtension: fact("exe_extension"),
    family: fact("family"),
    platform: fact("platform"),
    type: fact("os_type"),
    version: fact("version"),
    hostname: function () {
      return invoke("plugin:os|hostname", {});
    },
    locale: function () {
      return invoke("plugin:os|locale", {});
    },
  };
})();
