"""Step driver of the test harness: a test runs steps inside one document load of a fixture
page, one at a time, and reads each step's result.

On the test's Server a StepDriver serves the page side (tolvo_steps.js at "/__steps.js"), the
area's own steps (`ops_script` at "/__ops.js") and, at "/__step", the next step queued for a
load. A driven page (see `page`) announces itself to /__report with its load id, then fetches
and runs steps and reports each result tagged with the step's number. Use it through
tolvo_harness."""

import html
import queue
import threading
from pathlib import Path

_LOOP_SCRIPT = Path(__file__).with_name("tolvo_steps.js")
_JS = {"Content-Type": "text/javascript; charset=utf-8"}
# An unanswered /__step is answered "wait" after this long; the page asks again.
_STEP_POLL = 5


class StepPage:
    """One document load of a driven page. `first` is its load report, `href` its address."""

    def __init__(self, driver, report):
        self.driver, self.load, self.first = driver, report.data["load"], report.data
        self.href = report.data.get("href")
        self._seq = 0

    def do(self, op, timeout=30.0, **fields):
        """Runs one step in the page and answers its result (a dict)."""
        seq = self.send(op, **fields)
        report = self.driver.server.wait_report(
            lambda r: isinstance(r.data, dict)
            and r.data.get("load") == self.load
            and r.data.get("seq") == seq,
            timeout,
        )
        if "stepFailure" in report.data:
            raise AssertionError(f"step {op} failed in the page: {report.data['stepFailure']}")
        return report.data

    def send(self, op, **fields):
        """Queues a step without waiting for its report (for a step that ends the page);
        answers the step's number."""
        self._seq += 1
        self.driver.queue_for(self.load).put({"op": op, "seq": self._seq, **fields})
        return self._seq


class StepDriver:
    """The step channel on `server` for the pages of one test file. `mark` starts a run:
    loads, reports and requests from before it are not looked at any more."""

    def __init__(self, server, ops_script):
        self.server = server
        self._queues = {}
        self._lock = threading.Lock()
        self._earlier_reports, self._earlier_requests = set(), 0
        loop, ops = _LOOP_SCRIPT.read_bytes(), Path(ops_script).read_bytes()
        server.route("*", "/__steps.js", lambda req: (200, dict(_JS), loop))
        server.route("*", "/__ops.js", lambda req: (200, dict(_JS), ops))
        server.route("*", "/__step", self._serve_step)

    @staticmethod
    def page(title, name="page", text="", head="", scripts=()):
        """The HTML of a driven page: `head` (HTML) in its head, a paragraph `text`, the step
        loop with the area's steps, then the scripts at the addresses `scripts`. Its loads
        report as `name` and have load ids "<name>-<random>"."""
        esc = html.escape
        tags = [f'<script src="/__steps.js" data-page="{esc(name)}"></script>']
        tags += ['<script src="/__ops.js"></script>']
        tags += [f'<script src="{esc(src)}"></script>' for src in scripts]
        lines = [
            "<!doctype html>",
            "<html>",
            "<head>",
            '<meta charset="utf-8">',
            f"<title>{esc(title)}</title>",
            *([head] if head else []),
            "</head>",
            "<body>",
            *([f"<p>{esc(text)}</p>"] if text else []),
            *tags,
            "</body>",
            "</html>",
        ]
        return "\n".join(lines) + "\n"

    def queue_for(self, load):
        with self._lock:
            return self._queues.setdefault(load, queue.Queue())

    def _serve_step(self, req):
        load = (req.query.get("load") or [""])[0]
        try:
            step = self.queue_for(load).get(timeout=_STEP_POLL)
        except queue.Empty:
            step = {"op": "wait"}
        # Sandboxed pages have an opaque origin and read this across origins.
        return 200, {"Access-Control-Allow-Origin": "*"}, step

    def mark(self):
        self._earlier_reports = {id(r) for r in list(self.server.reports)}
        self._earlier_requests = len(self.server.requests)

    def wait_report(self, pred, timeout=30.0):
        """The first report since the mark for which pred(report) holds."""
        earlier = self._earlier_reports
        return self.server.wait_report(lambda r: id(r) not in earlier and pred(r), timeout)

    def wait_load(self, pred=None, timeout=40.0, kind=StepPage):
        """The first document load since the mark for which pred(its load report's data)
        holds, as a `kind` (StepPage or an area's page type built the same way)."""
        report = self.wait_report(
            lambda r: isinstance(r.data, dict)
            and r.data.get("event") == "load"
            and (pred is None or pred(r.data)),
            timeout,
        )
        return kind(self, report)

    def requests(self, pred):
        """The requests since the mark for which pred(request) holds."""
        return [r for r in list(self.server.requests)[self._earlier_requests :] if pred(r)]
