// The relay of the bridge's own script world: passes the page API's request events to the
// native message handler, with the key and this world's view of the document, and hands the
// answers back as response events. The names are filled in as the script is embedded, the
// per-run key when it is installed.
(function (key) {
  'use strict';
  const handler = window.webkit.messageHandlers['@VELMORA_BRIDGE_HANDLER@'];
  document.addEventListener('@VELMORA_REQUEST_EVENT@', function (event) {
    const body = event.detail;
    if (typeof body !== 'string') return;
    // This world's own view of the document: page script can change neither.
    const message = key + '\n' + window.location.href + '\n' + self.origin + '\n' + body;
    handler.postMessage(message).then(function (reply) {
      if (typeof reply !== 'string') return;
      document.dispatchEvent(new CustomEvent('@VELMORA_RESPONSE_EVENT@', { detail: reply }));
    }, function () {});
  });
})(INVOKE_KEY);
