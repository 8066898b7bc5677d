// Sends one benchmark record to the fake server, which logs it with its arrival time.
function benchReport(record) {
  record.timeOrigin = performance.timeOrigin;
  record.now = performance.now();
  record.desktop = typeof window.__VELMORA__ === 'object';
  const body = JSON.stringify(record);
  // A keepalive request outlives the page, but the engine refuses one over 64 KiB.
  return fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body,
    keepalive: body.length < 60000,
  });
}
