// The page's bridge object, window.__VELMORA__, with core.invoke(command, args) -> Promise.
// A request travels to the bridge's own script world as a request event on the document, its
// detail the text "<id> <json>"; the answer comes back as a response event whose detail is the
// JSON text {id, ok, value | error}. The event names are filled in as the script is embedded.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VELMORA__')) return;

  // Taken before any page script runs, so that a page patching these cannot break the bridge.
  const apply = Reflect.apply;
  const doc = document;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const CustomEventType = CustomEvent;
  const PromiseType = Promise;
  const MapType = Map;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const StringType = String;
  const ArrayBufferType = ArrayBuffer;
  const Uint8ArrayType = Uint8Array;
  const subarray = Uint8Array.prototype.subarray;
  const toBase64 = Uint8Array.prototype.toBase64;
  const fromCharCode = String.fromCharCode;
  const btoa = window.btoa;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;

  const REQUEST = '@VELMORA_REQUEST_EVENT@';
  const RESPONSE = '@VELMORA_RESPONSE_EVENT@';
  const pending = new MapType();
  let nextId = 1;

  function base64(bytes) {
    if (typeof toBase64 === 'function') return apply(toBase64, bytes, []);
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += apply(fromCharCode, null, apply(subarray, bytes, [at, at + 0x8000]));
    }
    return btoa(binary);
  }

  function errorText(error) {
    if (error !== null && typeof error === 'object' && typeof error.message === 'string') {
      return error.message;
    }
    return StringType(error);
  }

  apply(addEventListener, doc, [RESPONSE, function (event) {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    let message;
    try {
      message = parse(detail);
    } catch (_) {
      return;
    }
    if (message === null || typeof message !== 'object') return;
    const entry = apply(mapGet, pending, [message.id]);
    if (entry === undefined) return;
    apply(mapDelete, pending, [message.id]);
    if (message.ok === true) entry.resolve(message.value);
    else entry.reject(StringType(message.error));
  }]);

  function invoke(cmd, args) {
    return new PromiseType(function (resolve, reject) {
      let body;
      try {
        const command = StringType(cmd);
        let bytes = null;
        if (args instanceof ArrayBufferType) bytes = new Uint8ArrayType(args);
        else if (args instanceof Uint8ArrayType) bytes = args;
        body = bytes !== null
          ? stringify({ cmd: command, bytes: base64(bytes) })
          : stringify({ cmd: command, args: args === undefined ? {} : args });
      } catch (error) {
        reject(errorText(error));
        return;
      }
      const id = nextId++;
      apply(mapSet, pending, [id, { resolve: resolve, reject: reject }]);
      apply(dispatchEvent, doc, [new CustomEventType(REQUEST, { detail: id + ' ' + body })]);
    });
  }

  defineProperty(window, '__VELMORA__', {
    value: { core: freeze({ invoke: invoke }) },
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
