// Bridge round trips, measured in the page: the shell's core.invoke("is_desktop") when the
// page runs in the shell, else the bare engine's raw "velmoraEcho" message handler. The page is
// served cross-origin isolated, so that performance.now() steps in tens of microseconds rather
// than in milliseconds. It starts once /bench-go exists: the harness makes it when the
// programs have gone quiet after the load.
addEventListener('load', async () => {
  benchReport({ bench: 'load' });
  const config = await (await fetch('/bench-config.json')).json();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  while (!(await fetch('/bench-go', { method: 'HEAD' })).ok) await sleep(config.poll_ms);

  let kind, call;
  if (typeof window.__VELMORA__ === 'object') {
    kind = 'core.invoke is_desktop';
    call = () => window.__VELMORA__.core.invoke('is_desktop');
  } else if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmoraEcho) {
    const handler = window.webkit.messageHandlers.velmoraEcho;
    if (config.raw_message === 'shaped') {
      // The relay's message for is_desktop (its key, the page address and the request) as an
      // object of three strings.
      kind = 'raw echo of a bridge-shaped message';
      const message = { key: 'k'.repeat(64), url: location.href, body: '1 {"cmd":"is_desktop","args":{}}' };
      call = () => handler.postMessage(message).then((reply) => reply.key.length === 64);
    } else if (config.raw_message === 'string') {
      // The same as one text, the form the relay posts.
      kind = 'raw echo of the relay text';
      const message = 'k'.repeat(64) + ' ' + location.href + ' 1 {"cmd":"is_desktop","args":{}}';
      call = () => handler.postMessage(message).then((reply) => reply.length === message.length);
    } else {
      kind = 'raw message handler echo';
      call = () => handler.postMessage(true);
    }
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

  try {
    const first = await call();
    if (first !== true) throw new Error('answer ' + JSON.stringify(first));
    for (let i = 0; i < config.warmup; i++) await call();

    // Sequential: one call at a time, each timed; batches of `batch` calls are timed too,
    // because a single round trip may be close to the clock's step.
    // The time until call() returns is the page's side of sending.
    const samples = [];
    const sends = [];
    const batches = [];
    const started = performance.now();
    for (let done = 0; done < config.sequential; done += config.batch) {
      const batchStart = performance.now();
      for (let i = 0; i < config.batch; i++) {
        const t = performance.now();
        const answer = call();
        sends.push(performance.now() - t);
        await answer;
        samples.push(performance.now() - t);
      }
      batches.push((performance.now() - batchStart) / config.batch);
    }
    const sequentialMs = performance.now() - started;

    // Concurrent: `inflight` calls outstanding at all times until `concurrent` have answered.
    const concurrentStart = performance.now();
    await new Promise((resolve, reject) => {
      let issued = 0;
      let answered = 0;
      const issue = () => {
        if (issued >= config.concurrent) return;
        issued++;
        call().then(() => {
          answered++;
          if (answered === config.concurrent) resolve();
          else issue();
        }, reject);
      };
      for (let i = 0; i < config.inflight; i++) issue();
    });
    const concurrentMs = performance.now() - concurrentStart;

    benchReport({
      bench: 'bridge', kind, resolution_ms: resolution, samples_ms: samples, sends_ms: sends, batches_ms: batches,
      batch: config.batch, sequential_total_ms: sequentialMs, concurrent: config.concurrent,
      inflight: config.inflight, concurrent_ms: concurrentMs,
    });
  } catch (error) {
    benchReport({ bench: 'bridge', kind, error: String(error) });
  }
});
