// The host's page-side library. The host runs it once per page, in the top frame, at document
// start, as `(LIBRARY)(CONFIG)` before any page script; CONFIG carries the per-launch invoke key,
// the bridge's address, the fallback relay's event names and the web view's label. The key stays in
// this closure: nothing here stores it where page scripts could read it.
(function (cfg) {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__HOST__")) return;

  // Taken before any page script can replace them.
  var fetchFn = window.fetch.bind(window);
  var create = Object.create;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var Uint8 = Uint8Array;
  var Buffer = ArrayBuffer;
  var isView = ArrayBuffer.isView;
  var PromiseC = Promise;
  var MapC = Map;
  var CustomEventC = CustomEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var fromCharCode = String.fromCharCode;
  var base64 = window.btoa.bind(window);
  var doc = document;
  var KEY = cfg.key;

  function isRaw(args) {
    return args instanceof Buffer || isView(args);
  }
  function bytesOf(args) {
    if (args instanceof Buffer) return new Uint8(args);
    return new Uint8(args.buffer, args.byteOffset, args.byteLength);
  }

  // Objects that carry the key have no prototype: the engine reads dictionary members (and
  // JSON.stringify reads toJSON) through the prototype chain, where a page could have put getters.

  // First channel: a POST on the host's bridge scheme.
  function viaFetch(cmd, args) {
    var raw = isRaw(args);
    var headers = create(null);
    headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
    headers["X-Invoke-Key"] = KEY;
    var init = create(null);
    init.method = "POST";
    init.headers = headers;
    init.body = raw ? bytesOf(args) : stringify(args === undefined ? {} : args);
    return fetchFn(cfg.ipc + encode(cmd), init);
  }
  function settle(cmd, response) {
    return response.text().then(function (text) {
      if (response.status === 200) return parse(text);
      if (response.status === 400) throw parse(text);
      throw "command " + cmd + " refused by the host (" + response.status + ")";
    });
  }

  // Fallback: a private script world's relay, reached through document events; used in this page
  // once the first channel has failed.
  var useRelay = false;
  var nextCall = 1;
  var pending = new MapC();
  addListener.call(doc, cfg.relayResponse, function (event) {
    var reply;
    try {
      reply = parse(event.detail);
    } catch (e) {
      return;
    }
    // A reply the engine dropped (its web view is closing) arrives empty.
    if (!reply || typeof reply !== "object") return;
    var call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.body);
    else call.reject(reply.body);
  });
  function rawBase64(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i += 0x8000) {
      out += fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return base64(out);
  }
  function viaRelay(cmd, args) {
    return new PromiseC(function (resolve, reject) {
      var id = nextCall++;
      pending.set(id, { resolve: resolve, reject: reject });
      var raw = isRaw(args);
      var message = create(null);
      message.id = id;
      message.cmd = cmd;
      message.key = KEY;
      message.raw = raw;
      message.payload = raw ? rawBase64(bytesOf(args)) : args === undefined ? {} : args;
      var init = create(null);
      init.detail = stringify(message);
      dispatch.call(doc, new CustomEventC(cfg.relayRequest, init));
    });
  }

  // A fetch that fails while the page is being left was aborted by the navigation: the host may
  // well have run the command already, so it is not sent again through the relay.
  var leaving = false;
  addListener.call(window, "beforeunload", function () {
    leaving = true;
  });
  addListener.call(window, "pagehide", function () {
    leaving = true;
  });
  addListener.call(window, "pageshow", function () {
    leaving = false;
  });

  function invoke(cmd, args) {
    if (typeof cmd !== "string") return PromiseC.reject("command name must be a string");
    if (useRelay) return viaRelay(cmd, args);
    return viaFetch(cmd, args).then(
      function (response) {
        return settle(cmd, response);
      },
      function () {
        if (leaving) throw "command " + cmd + " interrupted: the page is being left";
        useRelay = true;
        return viaRelay(cmd, args);
      }
    );
  }

  // Events. The host tells the page which of its listeners an event is for.
  var handlers = new MapC();
  function deliver(message) {
    var ids = message.handlers || [];
    for (var i = 0; i < ids.length; i++) {
      var entry = handlers.get(ids[i]);
      if (!entry) continue;
      try {
        entry.cb({ event: message.event, id: ids[i], payload: message.payload });
      } catch (e) {
        setTimeout(function () {
          throw e;
        });
      }
    }
  }
  Object.defineProperty(window, "__HOST_EVENT__", { value: deliver });

  var nextHandler = 1;
  function unlisten(event, eventId) {
    handlers.delete(eventId);
    return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
  }
  function listen(event, cb, options) {
    var id = nextHandler++;
    handlers.set(id, { event: event, cb: cb });
    var target = options && options.target !== undefined ? options.target : { kind: "Any" };
    return invoke("plugin:event|listen", { event: event, target: target, handler: id }).then(
      function (eventId) {
        return function () {
          return unlisten(event, eventId);
        };
      },
      function (error) {
        handlers.delete(id);
        throw error;
      }
    );
  }
  function once(event, cb, options) {
    var stop = null;
    var fired = false;
    return listen(
      event,
      function (e) {
        if (fired) return;
        fired = true;
        if (stop) stop();
        cb(e);
      },
      options
    ).then(function (unlistenFn) {
      stop = unlistenFn;
      if (fired) unlistenFn();
      return unlistenFn;
    });
  }
  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload === undefined ? null : payload });
  }
  function emitTo(target, event, payload) {
    var label = typeof target === "string" ? target : target && target.label;
    return invoke("plugin:event|emit_to", {
      target: label,
      event: event,
      payload: payload === undefined ? null : payload,
    });
  }

  // Thin wrappers of the built-in groups.
  function call(group, cmd, args) {
    return invoke("plugin:" + group + "|" + cmd, args === undefined ? {} : args);
  }
  var label = cfg.label;
  function windowHandle(windowLabel) {
    function q(cmd) {
      return function () {
        return call("window", cmd, { label: windowLabel });
      };
    }
    return Object.freeze({
      label: windowLabel,
      title: q("title"),
      innerSize: q("inner_size"),
      outerSize: q("outer_size"),
      innerPosition: q("inner_position"),
      outerPosition: q("outer_position"),
      scaleFactor: q("scale_factor"),
      isMaximized: q("is_maximized"),
      isFullscreen: q("is_fullscreen"),
      isFocused: q("is_focused"),
      isDecorated: q("is_decorated"),
      isVisible: q("is_visible"),
      isResizable: q("is_resizable"),
      theme: q("theme"),
      toggleMaximize: q("internal_toggle_maximize"),
      startDragging: q("start_dragging"),
    });
  }
  var api = {
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listen, once: once, unlisten: unlisten, emit: emit, emitTo: emitTo }),
    app: Object.freeze({
      getName: function () { return call("app", "name"); },
      getVersion: function () { return call("app", "version"); },
      getIdentifier: function () { return call("app", "identifier"); },
      getHostVersion: function () { return call("app", "host_version"); },
      getBundleType: function () { return call("app", "bundle_type"); },
    }),
    window: Object.freeze({
      getCurrentWindow: function () { return windowHandle(label); },
      getAllWindows: function () { return call("window", "get_all_windows"); },
    }),
    webview: Object.freeze({
      getAllWebviews: function () { return call("webview", "get_all_webviews"); },
      toggleDevtools: function () { return call("webview", "internal_toggle_devtools", { label: label }); },
      size: function () { return call("webview", "webview_size", { label: label }); },
      position: function () { return call("webview", "webview_position", { label: label }); },
    }),
    path: Object.freeze({
      basename: function (path, ext) { return call("path", "basename", { path: path, ext: ext }); },
      dirname: function (path) { return call("path", "dirname", { path: path }); },
      extname: function (path) { return call("path", "extname", { path: path }); },
      isAbsolute: function (path) { return call("path", "is_absolute", { path: path }); },
      join: function () { return call("path", "join", { paths: [].slice.call(arguments) }); },
      normalize: function (path) { return call("path", "normalize", { path: path }); },
      resolve: function () { return call("path", "resolve", { paths: [].slice.call(arguments) }); },
      resolveDirectory: function (directory, path) {
        return call("path", "resolve_directory", { directory: directory, path: path });
      },
    }),
  };
  Object.defineProperty(window, "__HOST__", { value: Object.freeze(api), enumerable: true });

  // Drag region: pressing an element marked data-host-drag-region moves the window, a double click
  // toggles maximisation.
  addListener.call(
    window,
    "mousedown",
    function (e) {
      if (e.button !== 0 || !e.target || !e.target.closest) return;
      if (!e.target.closest("[data-host-drag-region]")) return;
      var cmd = e.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
      call("window", cmd, { label: label }).catch(function () {});
    },
    true
  );
})
