// Sends one benchmark record to the fake server, which logs it with its arrival time.
function benchReport(record) {
  record.timeOrigin = performance.timeOrigin;
  record.now = performance.now();
  record.desktop = typeof window.__VELMORA__ === 'object';
  return fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(record),
    keepalive: true,
  });
}
