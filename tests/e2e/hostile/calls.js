// Shared by the scenario's pages: a call's outcome as {ok, value}, and the report to the server.
const outcome = (cmd, args) =>
  window.__VELMORA__.core.invoke(cmd, args).then(
    (value) => ({ ok: true, value }),
    (error) => ({ ok: false, value: error })
  );
// The origin, not a relative address: fetch refuses an address that carries a user and password.
const report = (o) =>
  fetch(location.origin + "/report", { method: "POST", body: JSON.stringify(o) });
