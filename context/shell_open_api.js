// The shell-open facility in the page: __VELMORA__.shell.open(path, with), and links with
// target "_blank" to web, mail or phone addresses handed to the system instead of the page.
(function () {
  'use strict';
  const bridge = window.__VELMORA__;
  if (bridge === undefined || bridge === null || typeof bridge.core !== 'object') return;
  const invoke = bridge.core.invoke;

  function open(path, openWith) {
    return invoke('plugin:shell|open', { path: path, with: openWith });
  }
  Object.defineProperty(bridge, 'shell', {
    value: Object.freeze({ open: open }),
    writable: false,
    enumerable: true,
    configurable: false,
  });

  const schemes = ['http://', 'https://', 'mailto:', 'tel:'];

  function onClick(event) {
    let element = event.target;
    while (element !== null && element !== undefined) {
      if (element.nodeType === Node.ELEMENT_NODE && element.matches('a')) break;
      element = element.parentElement;
    }
    if (element === null || element === undefined) return;
    const href = element.href;
    if (typeof href !== 'string' || href === '') return;
    if (!schemes.some(function (scheme) { return href.startsWith(scheme); })) return;
    if (element.target !== '_blank') return;
    invoke('plugin:shell|open', { path: href });
    event.preventDefault();
  }

  function listen() {
    if (document.body !== null) document.body.addEventListener('click', onClick);
  }

  if (document.readyState === 'interactive' || document.readyState === 'complete') listen();
  else window.addEventListener('DOMContentLoaded', listen);
})();
