// Bridge round trips, measured in the page: the shell's core.invoke("is_desktop") when the
// page runs in the shell, else the bare engine's raw "velmoraEcho" message handler with three
// messages: `true`; the relay's text (its key, the page address and origin and the request as
// one string); and the same four as an object of strings. The forms run in turns of a block each,
// so that a change in the machine's load falls on all of them alike.
//
// The page is served cross-origin isolated, so that performance.now() steps in tens of
// microseconds rather than in milliseconds. It starts once /bench-go exists: the harness makes
// it when the programs have gone quiet after the load.
addEventListener('load', async () => {
  benchReport({ bench: 'load' });
  const config = await (await fetch('/bench-config.json')).json();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  while (!(await fetch('/bench-go', { method: 'HEAD' })).ok) await sleep(config.poll_ms);

  const forms = {};
  if (typeof window.__VELMORA__ === 'object') {
    forms.bridge = () => window.__VELMORA__.core.invoke('is_desktop');
  } else if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmoraEcho) {
    const handler = window.webkit.messageHandlers.velmoraEcho;
    const key = 'k'.repeat(64);
    const request = '1 {"cmd":"is_desktop","args":{}}';
    const text = key + '\n' + location.href + '\n' + self.origin + '\n' + request;
    const object = { key, url: location.href, origin: self.origin, body: request };
    forms.echo = () => handler.postMessage(true);
    forms.text = () => handler.postMessage(text).then((reply) => reply.length === text.length);
    forms.object = () => handler.postMessage(object).then((reply) => reply.key.length === 64);
  } else {
    benchReport({ bench: 'bridge', error: 'no bridge in this page' });
    return;
  }

  // The clock's step: the smallest non-zero difference between two readings.
  let resolution = Infinity;
  for (let i = 0; i < 2000; i++) {
    const a = performance.now();
    let b = performance.now();
    while (b === a) b = performance.now();
    resolution = Math.min(resolution, b - a);
  }

  const results = {};
  try {
    for (const [name, call] of Object.entries(forms)) {
      const first = await call();
      if (first !== true) throw new Error(name + ' answered ' + JSON.stringify(first));
      for (let i = 0; i < config.warmup; i++) await call();
      results[name] = { samples_ms: [], sends_ms: [], batches_ms: [], concurrent: 0, concurrent_ms: 0 };
    }
    const sequentialBlock = Math.ceil(config.sequential / config.rounds);
    const concurrentBlock = Math.ceil(config.concurrent / config.rounds);
    for (let round = 0; round < config.rounds; round++) {
      for (const [name, call] of Object.entries(forms)) {
        const result = results[name];
        // Sequential: one call at a time, each timed, and the time until call() returns (the
        // page's side of sending); batches of `batch` calls are timed too.
        for (let done = 0; done < sequentialBlock; done += config.batch) {
          const batchStart = performance.now();
          for (let i = 0; i < config.batch; i++) {
            const t = performance.now();
            const answer = call();
            result.sends_ms.push(performance.now() - t);
            await answer;
            result.samples_ms.push(performance.now() - t);
          }
          result.batches_ms.push((performance.now() - batchStart) / config.batch);
        }
        // Concurrent: `inflight` calls outstanding at all times until the block has answered.
        const start = performance.now();
        await new Promise((resolve, reject) => {
          let issued = 0;
          let answered = 0;
          const issue = () => {
            if (issued >= concurrentBlock) return;
            issued++;
            call().then(() => {
              answered++;
              if (answered === concurrentBlock) resolve();
              else issue();
            }, reject);
          };
          for (let i = 0; i < config.inflight; i++) issue();
        });
        result.concurrent_ms += performance.now() - start;
        result.concurrent += concurrentBlock;
      }
    }
    benchReport({ bench: 'bridge', resolution_ms: resolution, batch: config.batch,
                  inflight: config.inflight, forms: results });
  } catch (error) {
    benchReport({ bench: 'bridge', error: String(error) });
  }
});
