// Secondary windows: the main window's page opens five after load, a little apart; each
// secondary window (the same page at /x) reports its own load.
addEventListener('load', () => {
  if (location.pathname === '/x') {
    benchReport({ bench: 'secondary', search: location.search });
    return;
  }
  benchReport({ bench: 'load' });
  for (let i = 1; i <= 5; i++) setTimeout(() => window.open('/x?w=' + i), 200 * i);
});
