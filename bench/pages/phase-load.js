// Start-up: one record when the page has loaded.
addEventListener('load', () => benchReport({ bench: 'load' }));
