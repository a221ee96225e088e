// The page side of the harness's step driver (tolvo_steps.py). Each document load announces
// itself to /__report with a load id ("<data-page>-<random>") and its state, then runs the
// steps the test queues for that load (fetched one at a time from /__step) and reports each
// step's result, tagged with the step's number. The area's own script names its steps:
//     window.__tlSteps.run(state, { op: function (step) { return result or a promise } })
// "state" (the state function) and "go" (navigates to step.url once its report is out) are
// always there. The area's steps may use __tlSteps.delivered and __tlSteps.addFrame.
(function () {
    var script = document.currentScript;
    var page = (script && script.dataset.page) || "page";
    var load = page + "-" + Math.random().toString(36).slice(2);

    function report(data) {
        data.page = page;
        data.load = load;
        return fetch("/__report", { method: "POST", body: JSON.stringify(data) }).catch(
            function () {},
        );
    }

    function run(state, ops) {
        var all = Object.assign(
            {
                state: state,
                go: function () {
                    return {};
                },
            },
            ops,
        );

        function next() {
            fetch("/__step?load=" + encodeURIComponent(load))
                .then(function (response) {
                    return response.json();
                })
                .then(function (step) {
                    if (step.op === "wait") {
                        return;
                    }
                    return Promise.resolve()
                        .then(function () {
                            return all[step.op](step);
                        })
                        .then(null, function (error) {
                            return { stepFailure: String(error) };
                        })
                        .then(function (result) {
                            result.seq = step.seq;
                            return report(result).then(function () {
                                if (step.op === "go") {
                                    location.href = step.url;
                                }
                            });
                        });
                })
                .then(next, function (error) {
                    report({ stepFailure: String(error) });
                    setTimeout(next, 200);
                });
        }

        window.addEventListener("load", function () {
            var first = state();
            first.event = "load";
            report(first).then(next);
        });
    }

    // Resolves once a message posted to this window now has been delivered, so that every
    // message queued before it has been handled too.
    function delivered() {
        var marker = "tl-marker-" + Math.random();
        return new Promise(function (resolve) {
            window.addEventListener("message", function onMessage(event) {
                if (event.data === marker) {
                    window.removeEventListener("message", onMessage);
                    resolve();
                }
            });
            window.postMessage(marker, "*");
        });
    }

    // Adds a frame showing `src` to the page; resolves once it has loaded.
    function addFrame(src) {
        return new Promise(function (resolve) {
            var frame = document.createElement("iframe");
            frame.src = src;
            frame.onload = function () {
                resolve();
            };
            document.body.appendChild(frame);
        });
    }

    window.__tlSteps = { run: run, delivered: delivered, addFrame: addFrame };
})();
