// Page API object `__APP__`, defined in the page world of every top-level
// document before the page's own scripts. Calls travel as DOM events to the
// bridge relay (an isolated world) and come back the same way.
(function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__APP__")) return;

  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var fromCharCode = String.fromCharCode;
  var toBase64 = window.btoa;
  function noop() {}

  // The labels of this page's window and web view, as the native side set
  // them before any script ran; copied so later page changes cannot move them.
  var own = (function () {
    var w = window.__KALMORA_WINDOW__;
    return Object.freeze({
      label: w && typeof w.label === "string" ? w.label : "",
      webview: w && typeof w.webview === "string" ? w.webview : "",
    });
  })();

  // ---- calls ----------------------------------------------------------------

  var nextId = 1;
  var pending = new Map();
  var mockHandler = null;

  function bytesOf(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) {
      return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    }
    return null;
  }

  // A raw byte body travels as base64 text: a third larger than the bytes,
  // where a JSON array of numbers would be up to four times larger.
  function base64(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000)
      parts.push(fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return toBase64.call(window, parts.join(""));
  }

  function invoke(cmd, args) {
    if (mockHandler) {
      var handler = mockHandler;
      return new Promise(function (resolve) {
        resolve(handler(String(cmd), args));
      });
    }
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var request = { id: id, cmd: String(cmd) };
      var bytes = bytesOf(args);
      if (bytes) request.bytes = base64(bytes);
      else request.args = args === undefined ? {} : args;
      var text = stringify(request); // an argument JSON cannot carry rejects here
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent("kalmora-ipc-request", { detail: text }));
    });
  }

  document.addEventListener("kalmora-ipc-response", function (event) {
    if (typeof event.detail !== "string") return;
    var response;
    try {
      response = parse(event.detail);
    } catch (e) {
      return;
    }
    if (!response || typeof response !== "object") return;
    var call = pending.get(response.id);
    if (!call) return;
    pending.delete(response.id);
    if (response.ok === true) call.resolve(response.value);
    else call.reject(response.value);
  });

  // Page functions the native side may call back later (event listeners, app
  // listeners, process output), addressed by number. The native side delivers
  // with a document event "kalmora-ipc-callback", detail {"callback", "payload"}.
  var callbacks = new Map();
  var nextCallback = 1;

  function transformCallback(callback, once) {
    var id = nextCallback++;
    callbacks.set(id, { fn: callback, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  document.addEventListener("kalmora-ipc-callback", function (event) {
    if (typeof event.detail !== "string") return;
    var message;
    try {
      message = parse(event.detail);
    } catch (e) {
      return;
    }
    var entry = message && callbacks.get(message.callback);
    if (!entry) return;
    if (entry.once) callbacks.delete(message.callback);
    entry.fn(message.payload);
  });

  function camel(name) {
    return name.replace(/_([a-z])/g, function (m, c) {
      return c.toUpperCase();
    });
  }

  // Adds one method per row [command, argument names, method name] to
  // `target`. A method sends "plugin:<group>|<command>" with base(this) and its
  // own arguments under the row's names. The method name defaults to the
  // command in camel case.
  function addMethods(target, group, rows, base) {
    rows.forEach(function (row) {
      var command = row[0];
      var names = row[1] || [];
      target[row[2] || camel(command)] = function () {
        var args = base ? base(this) : {};
        for (var i = 0; i < names.length; i++) args[names[i]] = arguments[i];
        return invoke("plugin:" + group + "|" + command, args);
      };
    });
  }

  function byteArray(value) {
    var bytes = bytesOf(value);
    return bytes ? Array.from(bytes) : value;
  }

  function readOnly(object, name, value) {
    Object.defineProperty(object, name, { value: value, enumerable: true });
  }

  // A native object held by id; it travels in arguments as that id.
  function Resource(rid) {
    readOnly(this, "rid", rid);
  }
  Resource.prototype.close = function () {
    return invoke("plugin:resources|close", { rid: this.rid });
  };
  Resource.prototype.toJSON = function () {
    return this.rid;
  };

  function subclass(Child, Parent) {
    Child.prototype = Object.create(Parent.prototype);
    Child.prototype.constructor = Child;
  }

  var core = {
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    Resource: Resource,
  };

  // ---- dpi ------------------------------------------------------------------

  function LogicalSize(width, height) {
    this.type = "Logical";
    this.width = width;
    this.height = height;
  }
  LogicalSize.prototype.toPhysical = function (scale) {
    return new PhysicalSize(this.width * scale, this.height * scale);
  };
  function PhysicalSize(width, height) {
    this.type = "Physical";
    this.width = width;
    this.height = height;
  }
  PhysicalSize.prototype.toLogical = function (scale) {
    return new LogicalSize(this.width / scale, this.height / scale);
  };
  function LogicalPosition(x, y) {
    this.type = "Logical";
    this.x = x;
    this.y = y;
  }
  LogicalPosition.prototype.toPhysical = function (scale) {
    return new PhysicalPosition(this.x * scale, this.y * scale);
  };
  function PhysicalPosition(x, y) {
    this.type = "Physical";
    this.x = x;
    this.y = y;
  }
  PhysicalPosition.prototype.toLogical = function (scale) {
    return new LogicalPosition(this.x / scale, this.y / scale);
  };

  var dpi = {
    LogicalSize: LogicalSize,
    PhysicalSize: PhysicalSize,
    LogicalPosition: LogicalPosition,
    PhysicalPosition: PhysicalPosition,
  };

  // ---- app ------------------------------------------------------------------

  var app = {
    registerListener: function (event, handler) {
      var id = transformCallback(handler);
      return invoke("plugin:app|register_listener", { event: event, handler: id }).then(
        function () {
          return {
            unregister: function () {
              unregisterCallback(id);
              return invoke("plugin:app|remove_listener", { event: event, handler: id });
            },
          };
        },
        function (error) {
          unregisterCallback(id);
          throw error;
        }
      );
    },
  };
  addMethods(app, "app", [
    ["version", [], "getVersion"],
    ["name", [], "getName"],
    ["identifier", [], "getIdentifier"],
    ["runtime_version", [], "getRuntimeVersion"],
    ["bundle_type", [], "getBundleType"],
    ["supports_multiple_windows", [], "supportsMultipleWindows"],
  ]);

  // ---- event ----------------------------------------------------------------

  // `options.target`: the label of the window or web view to hear from; none
  // means any.
  function listen(event, handler, options) {
    var target = options && options.target !== undefined ? options.target : null;
    var id = transformCallback(handler);
    return invoke("plugin:event|listen", { event: event, target: target, handler: id }).then(
      function (eventId) {
        return function unlisten() {
          unregisterCallback(id);
          return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
        };
      },
      function (error) {
        unregisterCallback(id);
        throw error;
      }
    );
  }

  function once(event, handler, options) {
    var unlisten = null;
    var done = false;
    return listen(
      event,
      function (payload) {
        if (done) return;
        done = true;
        if (unlisten) unlisten().catch(noop);
        handler(payload);
      },
      options
    ).then(function (fn) {
      unlisten = fn;
      if (done) fn().catch(noop);
      return fn;
    });
  }

  var eventModule = {
    listen: listen,
    once: once,
    emit: function (name, payload) {
      return invoke("plugin:event|emit", { event: name, payload: payload });
    },
    emitTo: function (target, name, payload) {
      return invoke("plugin:event|emit_to", { target: target, event: name, payload: payload });
    },
  };

  // ---- image ----------------------------------------------------------------

  function Image(rid) {
    Resource.call(this, rid);
  }
  subclass(Image, Resource);
  function toImage(rid) {
    return new Image(rid);
  }
  Image.new = function (rgba, width, height) {
    var args = { rgba: byteArray(rgba), width: width, height: height };
    return invoke("plugin:image|new", args).then(toImage);
  };
  Image.fromBytes = function (bytes) {
    return invoke("plugin:image|from_bytes", { bytes: byteArray(bytes) }).then(toImage);
  };
  Image.fromPath = function (path) {
    return invoke("plugin:image|from_path", { path: path }).then(toImage);
  };
  Image.prototype.rgba = function () {
    return invoke("plugin:image|rgba", { rid: this.rid }).then(function (bytes) {
      return new Uint8Array(bytes);
    });
  };
  Image.prototype.size = function () {
    return invoke("plugin:image|size", { rid: this.rid });
  };

  var image = { Image: Image };

  // ---- menu -----------------------------------------------------------------

  // Every kind of menu and menu item; in arguments it travels as [rid, kind].
  function MenuEntry(rid, kind, id) {
    Resource.call(this, rid);
    readOnly(this, "kind", kind);
    readOnly(this, "id", id);
  }
  subclass(MenuEntry, Resource);
  MenuEntry.prototype.toJSON = function () {
    return [this.rid, this.kind];
  };
  addMethods(
    MenuEntry.prototype,
    "menu",
    [
      ["append", ["items"]],
      ["prepend", ["items"]],
      ["insert", ["items", "position"]],
      ["remove", ["item"]],
      ["remove_at", ["position"]],
      ["items"],
      ["get", ["id"]],
      ["popup", ["at", "window"]],
      ["set_as_app_menu"],
      ["set_as_window_menu", ["window"]],
      ["set_as_help_menu_for_nsapp", [], "setAsHelpMenuForNSApp"],
      ["set_as_windows_menu_for_nsapp", [], "setAsWindowsMenuForNSApp"],
      ["text"],
      ["set_text", ["text"]],
      ["is_enabled"],
      ["set_enabled", ["enabled"]],
      ["set_accelerator", ["accelerator"]],
      ["is_checked"],
      ["set_checked", ["checked"]],
      ["set_icon", ["icon"]],
    ],
    function (entry) {
      return { rid: entry.rid, kind: entry.kind };
    }
  );

  function menuKind(kind) {
    return {
      new: function (options) {
        var id = options && options.id;
        return invoke("plugin:menu|new", { kind: kind, options: options || {} }).then(
          function (rid) {
            return new MenuEntry(rid, kind, id);
          }
        );
      },
    };
  }

  var menu = {
    MenuEntry: MenuEntry,
    Menu: menuKind("Menu"),
    Submenu: menuKind("Submenu"),
    MenuItem: menuKind("MenuItem"),
    CheckMenuItem: menuKind("Check"),
    IconMenuItem: menuKind("Icon"),
    PredefinedMenuItem: menuKind("Predefined"),
  };
  menu.Menu.default = function () {
    return invoke("plugin:menu|create_default", {}).then(function (rid) {
      return new MenuEntry(rid, "Menu");
    });
  };

  // ---- mocks ----------------------------------------------------------------

  var mocks = {
    // Answers every call with handler(cmd, args) instead of the bridge.
    mockIPC: function (handler) {
      mockHandler = handler;
    },
    clearMocks: function () {
      mockHandler = null;
    },
  };

  // ---- path -----------------------------------------------------------------

  var path = {
    sep: function () {
      return "/";
    },
    delimiter: function () {
      return ":";
    },
    join: function () {
      return invoke("plugin:path|join", { paths: Array.from(arguments) });
    },
    resolve: function () {
      return invoke("plugin:path|resolve", { paths: Array.from(arguments) });
    },
  };
  addMethods(path, "path", [
    ["basename", ["path", "ext"]],
    ["dirname", ["path"]],
    ["extname", ["path"]],
    ["is_absolute", ["path"]],
    ["normalize", ["path"]],
    ["resolve_directory", ["directory", "path"]],
  ]);
  // appDataDir() and the like: the named base directory of resolve_directory.
  [
    "AppCache", "AppConfig", "AppData", "AppLocalData", "AppLog", "Audio", "Cache",
    "Config", "Data", "Desktop", "Document", "Download", "Executable", "Font", "Home",
    "LocalData", "Picture", "Public", "Resource", "Runtime", "Temp", "Template", "Video",
  ].forEach(function (directory) {
    var name = directory.charAt(0).toLowerCase() + directory.slice(1) + "Dir";
    path[name] = function () {
      return invoke("plugin:path|resolve_directory", { directory: directory });
    };
  });

  // ---- tray -----------------------------------------------------------------

  function TrayIcon(rid, id) {
    Resource.call(this, rid);
    readOnly(this, "id", id);
  }
  subclass(TrayIcon, Resource);
  TrayIcon.new = function (options) {
    var id = options && options.id;
    return invoke("plugin:tray|new", { options: options || {} }).then(function (rid) {
      return new TrayIcon(rid, id);
    });
  };
  TrayIcon.getById = function (id) {
    return invoke("plugin:tray|get_by_id", { id: id }).then(function (rid) {
      return rid === null || rid === undefined ? null : new TrayIcon(rid, id);
    });
  };
  TrayIcon.removeById = function (id) {
    return invoke("plugin:tray|remove_by_id", { id: id });
  };
  addMethods(
    TrayIcon.prototype,
    "tray",
    [
      ["set_icon", ["icon"]],
      ["set_menu", ["menu"]],
      ["set_tooltip", ["tooltip"]],
      ["set_title", ["title"]],
      ["set_visible", ["visible"]],
      ["set_temp_dir_path", ["path"]],
      ["set_icon_as_template", ["asTemplate"]],
      ["set_icon_with_as_template", ["icon", "asTemplate"]],
      ["set_show_menu_on_left_click", ["onLeft"]],
    ],
    function (tray) {
      return { rid: tray.rid };
    }
  );

  var tray = { TrayIcon: TrayIcon };

  // ---- window ---------------------------------------------------------------

  // A window by label; in arguments it travels as its label.
  function Window(label) {
    readOnly(this, "label", label);
  }
  Window.prototype.toJSON = function () {
    return this.label;
  };
  addMethods(
    Window.prototype,
    "window",
    [
      ["activity_name"],
      ["available_monitors"],
      ["center"],
      ["close"],
      ["current_monitor"],
      ["cursor_position"],
      ["hide"],
      ["inner_position"],
      ["inner_size"],
      ["internal_toggle_maximize"],
      ["is_always_on_top"],
      ["is_closable"],
      ["is_decorated"],
      ["is_enabled"],
      ["is_focused"],
      ["is_fullscreen"],
      ["is_maximizable"],
      ["is_maximized"],
      ["is_minimizable"],
      ["is_minimized"],
      ["is_resizable"],
      ["is_visible"],
      ["maximize"],
      ["minimize"],
      ["monitor_from_point", ["x", "y"]],
      ["outer_position"],
      ["outer_size"],
      ["primary_monitor"],
      ["scale_factor"],
      ["scene_identifier"],
      ["set_focus"],
      ["set_fullscreen", ["value"]],
      ["set_size", ["value"]],
      ["set_title", ["value"]],
      ["show"],
      ["start_dragging"],
      ["theme"],
      ["title"],
      ["toggle_maximize"],
      ["unmaximize"],
    ],
    function (win) {
      return { label: win.label };
    }
  );

  var currentWindow = new Window(own.label);

  function allWindows(Kind) {
    return invoke("plugin:window|get_all_windows", {}).then(function (labels) {
      return (labels || []).map(function (label) {
        return new Kind(label);
      });
    });
  }

  var windowModule = {
    Window: Window,
    getCurrentWindow: function () {
      return currentWindow;
    },
    getAllWindows: function () {
      return allWindows(Window);
    },
    availableMonitors: function () {
      return currentWindow.availableMonitors();
    },
    currentMonitor: function () {
      return currentWindow.currentMonitor();
    },
    primaryMonitor: function () {
      return currentWindow.primaryMonitor();
    },
    monitorFromPoint: function (x, y) {
      return currentWindow.monitorFromPoint(x, y);
    },
    cursorPosition: function () {
      return currentWindow.cursorPosition();
    },
  };

  // ---- webview --------------------------------------------------------------

  // A web view by label, inside the window `windowLabel`.
  function Webview(windowLabel, label) {
    readOnly(this, "windowLabel", windowLabel);
    readOnly(this, "label", label);
  }
  Webview.prototype.toJSON = function () {
    return this.label;
  };
  addMethods(
    Webview.prototype,
    "webview",
    [
      ["webview_position", [], "position"],
      ["webview_size", [], "size"],
      ["set_webview_position", ["value"], "setPosition"],
      ["set_webview_size", ["value"], "setSize"],
      ["webview_close", [], "close"],
      ["print"],
      ["internal_toggle_devtools"],
    ],
    function (view) {
      return { label: view.label };
    }
  );

  var currentWebview = new Webview(own.label, own.webview);

  var webview = {
    Webview: Webview,
    getCurrentWebview: function () {
      return currentWebview;
    },
    // The answer lists {label, windowLabel} records.
    getAllWebviews: function () {
      return invoke("plugin:webview|get_all_webviews", {}).then(function (views) {
        return (views || []).map(function (v) {
          return new Webview(v.windowLabel, v.label);
        });
      });
    },
    createWebview: function (windowLabel, label, options) {
      var args = { windowLabel: windowLabel, label: label, options: options || {} };
      return invoke("plugin:webview|create_webview", args).then(function () {
        return new Webview(windowLabel, label);
      });
    },
  };

  // ---- webviewWindow --------------------------------------------------------

  // A window together with its one web view, both under the same label.
  function WebviewWindow(label) {
    Window.call(this, label);
  }
  subclass(WebviewWindow, Window);
  WebviewWindow.prototype.print = Webview.prototype.print;
  WebviewWindow.prototype.internalToggleDevtools = Webview.prototype.internalToggleDevtools;

  var currentWebviewWindow = new WebviewWindow(own.label);

  var webviewWindow = {
    WebviewWindow: WebviewWindow,
    getCurrentWebviewWindow: function () {
      return currentWebviewWindow;
    },
    getAllWebviewWindows: function () {
      return allWindows(WebviewWindow);
    },
    createWebviewWindow: function (label, options) {
      var args = { label: label, options: options || {} };
      return invoke("plugin:webview|create_webview_window", args).then(function () {
        return new WebviewWindow(label);
      });
    },
  };

  // ---- drag regions ---------------------------------------------------------

  // A press on an element marked data-drag-region (or inside one) moves the
  // window; a double press toggles maximisation. Controls inside the region
  // keep their own behaviour.
  document.addEventListener("mousedown", function (e) {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    var region = e.target.closest("[data-drag-region]");
    if (!region) return;
    var control = e.target.closest("button, input, a");
    if (control && control !== region && region.contains(control)) return;
    var command = e.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    invoke("plugin:window|" + command, { label: own.label }).catch(noop);
  });

  Object.defineProperty(window, "__APP__", {
    value: {
      app: app,
      core: core,
      dpi: dpi,
      event: eventModule,
      image: image,
      menu: menu,
      mocks: mocks,
      path: path,
      tray: tray,
      webview: webview,
      webviewWindow: webviewWindow,
      window: windowModule,
    },
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();
