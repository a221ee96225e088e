// Injected by config_acl_host into the page under test: calls each command of NAMES through the
// shell's page API and posts every answer, with the page's own text when it is local content,
// to the test server. The driver fills in CASE, NAMES and REPORT.
(() => {
  const CASE = __CASE__;
  const NAMES = __NAMES__;
  const REPORT = __REPORT__;

  const errorText = (e) =>
    typeof e === "string" ? e : e && typeof e.message === "string" ? e.message : String(e);

  // Bounds each call, so one that never answers shows up as such instead of stalling the run.
  const call = (name) =>
    Promise.race([
      window.__TL_SHELL__.core.invoke(name, {}).then(
        (value) => ({ name, ok: true, value }),
        (e) => ({ name, ok: false, error: errorText(e) })),
      new Promise((resolve) =>
        setTimeout(() => resolve({ name, ok: false, error: "no answer within 10 s" }), 10000)),
    ]);

  async function run() {
    const report = { case: CASE, href: location.href, results: [] };
    try {
      for (const name of NAMES) {
        report.results.push(await call(name));
      }
      if (location.protocol === "app:") {
        const answer = await fetch(location.href);
        report.page = await answer.text();
        report.status = answer.status;
        report.csp = answer.headers.get("content-security-policy");
      }
    } catch (e) {
      report.failure = errorText(e);
    }
    await fetch(REPORT, { method: "POST", body: JSON.stringify(report),
                          headers: { "Content-Type": "text/plain" } });
  }

  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", run, { once: true });
  } else {
    run();
  }
})();
