// Which video-export paths this engine offers: WebGL and WebGL 2 rendering,
// WebGPU, WebCodecs encoders, MediaRecorder and canvas capture. Nothing of the
// browser loads this script; whatever loads it gets the report on the console
// and as the promise `tovikGpuReport` on the global object.
(function (global) {
  "use strict";

  var CODECS = [
    { name: "H.264", codec: "avc1.42001f" },
    { name: "VP8", codec: "vp8" },
    { name: "VP9", codec: "vp09.00.10.08" },
    { name: "AV1", codec: "av01.0.04M.08" },
  ];
  var RECORDER_TYPES = [
    "video/webm;codecs=vp8",
    "video/webm;codecs=vp9",
    "video/webm;codecs=av1",
    "video/mp4;codecs=avc1",
    "video/mp4",
  ];

  function canvas() {
    if (typeof document !== "undefined") return document.createElement("canvas");
    if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(16, 16);
    return null;
  }

  function webgl(kind) {
    var result = { available: false };
    try {
      var c = canvas();
      var gl = c && c.getContext(kind);
      if (!gl) return result;
      result.available = true;
      result.version = String(gl.getParameter(gl.VERSION));
      result.maxTextureSize = gl.getParameter(gl.MAX_TEXTURE_SIZE);
      var info = gl.getExtension("WEBGL_debug_renderer_info");
      result.renderer = String(
        gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER)
      );
      var lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();
    } catch (e) {
      result.error = String(e && e.message ? e.message : e);
    }
    return result;
  }

  function webgpu() {
    var gpu = global.navigator && global.navigator.gpu;
    if (!gpu || typeof gpu.requestAdapter !== "function") {
      return Promise.resolve({ available: false });
    }
    return gpu.requestAdapter().then(
      function (adapter) {
        return { available: !!adapter };
      },
      function (e) {
        return { available: false, error: String(e && e.message ? e.message : e) };
      }
    );
  }

  function encoders() {
    if (typeof global.VideoEncoder === "undefined") {
      return Promise.resolve({ available: false, codecs: {} });
    }
    return Promise.all(
      CODECS.map(function (c) {
        var config = { codec: c.codec, width: 1280, height: 720, bitrate: 2000000, framerate: 30 };
        return Promise.resolve()
          .then(function () {
            return global.VideoEncoder.isConfigSupported(config);
          })
          .then(
            function (answer) {
              return !!(answer && answer.supported);
            },
            function () {
              return false;
            }
          );
      })
    ).then(function (supported) {
      var codecs = {};
      CODECS.forEach(function (c, i) {
        codecs[c.name] = supported[i];
      });
      return { available: true, codecs: codecs };
    });
  }

  function recorder() {
    var R = global.MediaRecorder;
    var types = {};
    RECORDER_TYPES.forEach(function (t) {
      types[t] = !!(R && typeof R.isTypeSupported === "function" && R.isTypeSupported(t));
    });
    return { available: typeof R === "function", types: types };
  }

  function capture() {
    var c = typeof document !== "undefined" ? document.createElement("canvas") : null;
    return {
      canvasCaptureStream: !!(c && typeof c.captureStream === "function"),
      offscreenCanvas: typeof OffscreenCanvas !== "undefined",
    };
  }

  function report() {
    var result = {
      webgl: webgl("webgl"),
      webgl2: webgl("webgl2"),
      mediaRecorder: recorder(),
      capture: capture(),
    };
    return Promise.all([webgpu(), encoders()]).then(function (later) {
      result.webgpu = later[0];
      result.webcodecs = later[1];
      var paths = [];
      if (result.webcodecs.available) {
        Object.keys(result.webcodecs.codecs).forEach(function (name) {
          if (result.webcodecs.codecs[name]) paths.push("WebCodecs " + name);
        });
      }
      if (result.mediaRecorder.available && result.capture.canvasCaptureStream) {
        Object.keys(result.mediaRecorder.types).forEach(function (t) {
          if (result.mediaRecorder.types[t]) paths.push("MediaRecorder " + t);
        });
      }
      result.exportPaths = paths;
      result.renderer = result.webgpu.available
        ? "WebGPU"
        : result.webgl2.available
          ? "WebGL 2"
          : result.webgl.available
            ? "WebGL"
            : "2D canvas";
      if (global.console && typeof global.console.info === "function") {
        global.console.info(
          "[tovik-gpu-test] renderer: " +
            result.renderer +
            "; export paths: " +
            (paths.length ? paths.join(", ") : "none")
        );
      }
      return result;
    });
  }

  global.tovikGpuReport = report();
})(typeof globalThis !== "undefined" ? globalThis : this);
