// Opening with the desktop's handlers: adds `__APP__.shell` and hands clicks
// on links that ask for a new window (target "_blank") with a web, mail or
// telephone address to the desktop instead of the page.
(function () {
  "use strict";
  var api = window.__APP__;
  if (!api || !api.core || typeof api.core.invoke !== "function") return;
  var invoke = api.core.invoke;
  var core = api.core;

  function EventEmitter() {
    this._listeners = Object.create(null);
  }
  EventEmitter.prototype.on = function (name, listener) {
    (this._listeners[name] = this._listeners[name] || []).push({ fn: listener, once: false });
    return this;
  };
  EventEmitter.prototype.addListener = EventEmitter.prototype.on;
  EventEmitter.prototype.once = function (name, listener) {
    (this._listeners[name] = this._listeners[name] || []).push({ fn: listener, once: true });
    return this;
  };
  EventEmitter.prototype.off = function (name, listener) {
    var list = this._listeners[name];
    if (list) {
      this._listeners[name] = list.filter(function (l) {
        return l.fn !== listener;
      });
    }
    return this;
  };
  EventEmitter.prototype.removeListener = EventEmitter.prototype.off;
  EventEmitter.prototype.removeAllListeners = function (name) {
    if (name === undefined) this._listeners = Object.create(null);
    else delete this._listeners[name];
    return this;
  };
  EventEmitter.prototype.emit = function (name) {
    var list = this._listeners[name];
    if (!list || !list.length) return false;
    var args = Array.prototype.slice.call(arguments, 1);
    this._listeners[name] = list.filter(function (l) {
      return !l.once;
    });
    list.forEach(function (l) {
      l.fn.apply(null, args);
    });
    return true;
  };
  EventEmitter.prototype.listenerCount = function (name) {
    var list = this._listeners[name];
    return list ? list.length : 0;
  };

  // A running program, by process id.
  function Child(pid) {
    this.pid = pid;
  }
  // `data`: a text, or bytes as an array, ArrayBuffer or typed array.
  Child.prototype.write = function (data) {
    var buffer = data;
    if (data instanceof ArrayBuffer) buffer = Array.from(new Uint8Array(data));
    else if (ArrayBuffer.isView(data)) {
      buffer = Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    }
    return invoke("plugin:shell|stdin_write", { pid: this.pid, buffer: buffer });
  };
  Child.prototype.kill = function () {
    return invoke("plugin:shell|kill", { pid: this.pid });
  };

  // A program to run. Output arrives through the callback named in `onEvent`,
  // as {event: "Stdout" | "Stderr" | "Error" | "Terminated", payload}.
  function Command(program, args, options) {
    EventEmitter.call(this);
    this.program = program;
    this.args = args === undefined ? [] : [].concat(args);
    this.options = options || {};
    this.stdout = new EventEmitter();
    this.stderr = new EventEmitter();
  }
  Command.prototype = Object.create(EventEmitter.prototype);
  Command.prototype.constructor = Command;
  Command.create = function (program, args, options) {
    return new Command(program, args, options);
  };
  Command.prototype.spawn = function () {
    var self = this;
    var id = core.transformCallback(function (message) {
      if (!message) return;
      if (message.event === "Stdout") self.stdout.emit("data", message.payload);
      else if (message.event === "Stderr") self.stderr.emit("data", message.payload);
      else if (message.event === "Error") self.emit("error", message.payload);
      else if (message.event === "Terminated") {
        core.unregisterCallback(id);
        self.emit("close", message.payload);
      }
    });
    var args = { program: this.program, args: this.args, options: this.options, onEvent: id };
    return invoke("plugin:shell|spawn", args).then(
      function (pid) {
        return new Child(pid);
      },
      function (error) {
        core.unregisterCallback(id);
        throw error;
      }
    );
  };
  // Runs to the end; answers {code, signal, stdout, stderr}.
  Command.prototype.execute = function () {
    return invoke("plugin:shell|execute", {
      program: this.program,
      args: this.args,
      options: this.options,
    });
  };

  function open(path, openWith) {
    var args = { path: path };
    if (openWith !== undefined) args.with = openWith;
    return invoke("plugin:shell|open", args);
  }

  api.shell = { Command: Command, Child: Child, EventEmitter: EventEmitter, open: open };

  var OPENED_PREFIXES = ["http://", "https://", "mailto:", "tel:"];

  function onClick(e) {
    if (!(e.target instanceof Element)) return;
    var link = e.target.closest("a");
    if (!link || typeof link.href !== "string") return; // SVG links carry no plain address
    var address = link.href;
    if (!address || link.target !== "_blank") return;
    var opened = OPENED_PREFIXES.some(function (prefix) {
      return address.startsWith(prefix);
    });
    if (!opened) return;
    e.preventDefault();
    open(address).catch(function () {});
  }

  function watchLinks() {
    document.addEventListener("click", onClick);
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", watchLinks);
  } else {
    watchLinks();
  }
})();
