// Installed at document start in the main frame of every shell window: window.open asks the
// shell for a new native window at the address resolved against this page, and never hands
// the page a window object.
(function () {
  window.open = function (url) {
    if (url && window.__VELMORA__) {
      try {
        var fullUrl = new URL(url, window.location.href).href;
        window.__VELMORA__.core.invoke("open_in_new_window", { url: fullUrl });
      } catch (e) {
        // An address that does not resolve opens nothing.
      }
    }
    return null;
  };
})();
