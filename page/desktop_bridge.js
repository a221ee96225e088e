// Tolvo desktop bridge: appended to the initialisation script of every window the program
// builds, so it runs at the start of each document load, before the page's own scripts.
// It is made of independent parts, each an immediately-run function that guards itself with
// its own global, so that injecting the text twice into one page installs each part once.
// The outer function only hands the parts the platform domain, filled in at build time.
(function (PLATFORM_DOMAIN) {
    // speech_bridge: answers the panel's "tolvo.tts.*" messages through the speech commands. The
    // panel pages post these to their parent frame; as the top frame of our window the page is its
    // own parent, so the messages arrive here.
    (function speech_bridge() {
        if (window.__TOLVO_DESKTOP_BRIDGE_INSTALLED__) {
            return;
        }
        window.__TOLVO_DESKTOP_BRIDGE_INSTALLED__ = true;
        window.__TOLVO_DESKTOP__ = true;

        var MAX_TEXT = 400;
        var DEFAULT_LANG = "fa-IR";
        var DEFAULT_RATE = 1.0;

        // Page scripts run after this one and may replace these globals (polyfills); keep the
        // browser's own.
        var NativeURL = URL;
        var NativePromise = Promise;

        var nativeTtsProbed = false;
        var nativeTtsAvailable = false;

        // Calls a command through the shell's page API; null when that API is missing or throws.
        function invoke(name, args) {
            try {
                var api = window.__TL_SHELL__;
                if (api && api.core && typeof api.core.invoke === "function") {
                    return api.core.invoke(name, args);
                }
            } catch (e) {
                // fall through: no command interface
            }
            return null;
        }

        function isPromise(value) {
            return !!value && typeof value.then === "function";
        }

        // The command's answer is not used; a rejection must not surface as an unhandled one.
        function drop(result) {
            if (isPromise(result)) {
                NativePromise.resolve(result).catch(function () {});
            }
        }

        function isTrustedOrigin(origin) {
            if (origin === window.location.origin) {
                return true;
            }
            var host;
            try {
                host = new NativeURL(origin).hostname;
            } catch (e) {
                return false;
            }
            return (
                host === PLATFORM_DOMAIN ||
                host.endsWith("." + PLATFORM_DOMAIN) ||
                host === "localhost" ||
                host === "127.0.0.1"
            );
        }

        // Asks once per page whether speech exists; later calls answer from the cache, also while
        // the first answer is still pending.
        function probeNativeTts() {
            if (nativeTtsProbed) {
                return NativePromise.resolve(nativeTtsAvailable);
            }
            nativeTtsProbed = true;
            var result = invoke("tts_available", {});
            if (!isPromise(result)) {
                nativeTtsAvailable = false;
                return NativePromise.resolve(false);
            }
            return NativePromise.resolve(result).then(
                function (answer) {
                    nativeTtsAvailable = !!answer;
                    return nativeTtsAvailable;
                },
                function () {
                    nativeTtsAvailable = false;
                    return false;
                },
            );
        }

        function speak(data) {
            var text = typeof data.text === "string" ? data.text.slice(0, MAX_TEXT).trim() : "";
            if (!text) {
                return;
            }
            var lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
            var rate =
                typeof data.rate === "number" && data.rate > 0 && data.rate <= 2
                    ? data.rate
                    : DEFAULT_RATE;
            probeNativeTts().then(function (available) {
                if (available) {
                    drop(invoke("tts_speak", { text: text, lang: lang, rate: rate }));
                }
            });
        }

        function stop() {
            if (nativeTtsAvailable) {
                drop(invoke("tts_stop", {}));
            }
        }

        function ping(event) {
            probeNativeTts().then(function (available) {
                if (!available) {
                    return;
                }
                try {
                    var target = event.source || window;
                    var targetOrigin = event.origin === "null" ? "*" : event.origin;
                    target.postMessage({ type: "tolvo.tts.pong" }, targetOrigin);
                } catch (e) {
                    // the sender may be gone or have another origin by now
                }
            });
        }

        window.addEventListener("message", function (event) {
            var data = event.data;
            if (!data || typeof data.type !== "string" || data.type.indexOf("tolvo.tts.") !== 0) {
                return;
            }
            if (!isTrustedOrigin(event.origin)) {
                return;
            }
            if (data.type === "tolvo.tts.speak") {
                speak(data);
            } else if (data.type === "tolvo.tts.stop") {
                stop();
            } else if (data.type === "tolvo.tts.ping") {
                ping(event);
            }
        });
    })();

    // launcher_guard: when the top frame has strayed from its own panel onto the platform's
    // launcher entry page of the same origin, sends it back to its start address.
    (function launcher_guard() {
        if (window.__TL_SCOPE_GUARD__) {
            return;
        }
        window.__TL_SCOPE_GUARD__ = true;

        // Query keys that mark a launcher visit as deliberate (sign-in, sharing, redirects).
        var KEEP_PARAMS = [
            "auth",
            "next",
            "redirect",
            "share",
            "tolvo_sso",
            "signin",
            "login",
            "ticket",
        ];
        var LAUNCHER_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
        var OWN_PANEL = /^\/app\/([^\/]+)/;
        // The platform's browser panel opens any address, so it is never pulled back.
        var BROWSER_PANEL = "/app/browser";

        var BOUNCE_KEY = "tolvo.scope.bounce";
        var BOUNCE_WINDOW_MS = 15000;
        var MAX_BOUNCES = 3;
        var FALLBACK_PARAM = "tlb";
        var MAX_FALLBACK_BOUNCES = 2;

        // The browser's own URL parser, kept before page scripts can replace it.
        var NativeURL = URL;

        function parseUrl(text) {
            try {
                return new NativeURL(text);
            } catch (e) {
                return null;
            }
        }

        function isLauncherPath(path) {
            return LAUNCHER_PATHS.indexOf(path) >= 0;
        }

        // An opaque origin ("null") is never the same as another one.
        function sameOrigin(a, b) {
            return a.origin !== "null" && a.origin === b.origin;
        }

        // Where the window should go: the start address, or "" to leave it where it is.
        function scopeTarget(start, here, referrer) {
            var startUrl = parseUrl(start);
            var hereUrl = parseUrl(here);
            if (!startUrl || !hereUrl) {
                return "";
            }
            if (!sameOrigin(hereUrl, startUrl)) {
                return "";
            }
            var match = OWN_PANEL.exec(startUrl.pathname);
            if (!match) {
                return "";
            }
            var ownPath = "/app/" + match[1];
            if (ownPath === BROWSER_PANEL) {
                return "";
            }
            var herePath = hereUrl.pathname;
            if (herePath === ownPath || herePath.indexOf(ownPath + "/") === 0) {
                return "";
            }
            for (var i = 0; i < KEEP_PARAMS.length; i++) {
                if (hereUrl.searchParams.has(KEEP_PARAMS[i])) {
                    return "";
                }
            }
            if (isLauncherPath(herePath)) {
                return startUrl.href;
            }
            if (referrer) {
                var referrerUrl = parseUrl(referrer);
                if (
                    referrerUrl &&
                    sameOrigin(referrerUrl, startUrl) &&
                    isLauncherPath(referrerUrl.pathname)
                ) {
                    return startUrl.href;
                }
            }
            return "";
        }

        // Bounces so far by the session-storage record, counting itself; null when the storage
        // cannot be read, parsed or written. A count at the limit is returned without recording.
        function countBySessionStorage(now) {
            try {
                var stored = JSON.parse(window.sessionStorage.getItem(BOUNCE_KEY));
                var count = 0;
                if (
                    stored &&
                    typeof stored.t === "number" &&
                    now - stored.t < BOUNCE_WINDOW_MS &&
                    typeof stored.n === "number"
                ) {
                    count = stored.n | 0;
                }
                if (count < MAX_BOUNCES) {
                    window.sessionStorage.setItem(
                        BOUNCE_KEY,
                        JSON.stringify({ n: count + 1, t: now }),
                    );
                }
                return count;
            } catch (e) {
                return null;
            }
        }

        // Without storage the count travels in the address itself.
        function countByAddress(address) {
            var match = new RegExp("[?&]" + FALLBACK_PARAM + "=(\\d*)").exec(address);
            return match && match[1] ? parseInt(match[1], 10) : 0;
        }

        function runGuard() {
            if (window.top !== window.self) {
                return;
            }
            var start = window.__TL_PANEL_URL;
            if (typeof start !== "string" || !start) {
                return;
            }
            var here = String(window.location.href);
            var referrer = "";
            try {
                referrer = String(document.referrer || "");
            } catch (e) {
                referrer = "";
            }
            var target = scopeTarget(start, here, referrer);
            if (!target) {
                return;
            }
            var count = countBySessionStorage(Date.now());
            if (count !== null) {
                if (count < MAX_BOUNCES) {
                    window.location.replace(target);
                }
                return;
            }
            count = countByAddress(here);
            if (count >= MAX_FALLBACK_BOUNCES) {
                return;
            }
            var targetUrl = new NativeURL(target);
            targetUrl.searchParams.set(FALLBACK_PARAM, String(count + 1));
            window.location.replace(targetUrl.href);
        }

        try {
            window.__tlScopeTarget = scopeTarget;
            runGuard();
        } catch (e) {
            // the guard never disturbs the page
        }
    })();

    // install_bridge: answers the Vesket store page's install protocol. The store page posts its
    // requests to its own window; the bridge downloads a package in the page itself (with the
    // page's cookies), streams it to the program in base64 chunks, has it installed, and reports
    // progress and states back by messages to the page's own origin.
    (function install_bridge() {
        if (window.__TL_VESKET_BRIDGE__) {
            return;
        }
        var STORE_PATH = "/app/vesket-desktop";
        var pagePath = String(window.location.pathname);
        if (pagePath !== STORE_PATH && pagePath.indexOf(STORE_PATH + "/") !== 0) {
            return;
        }
        var shellApi = window.__TL_SHELL__;
        var shellInternals = window.__TL_SHELL_INTERNALS__;
        if (!shellApi && !shellInternals) {
            return;
        }
        window.__TL_VESKET_BRIDGE__ = true;

        var FLUSH_BYTES = 2 << 20;
        var SLICE_BYTES = 0x8000;
        var PROGRESS_MS = 500;
        var SIZE_TOLERANCE = 4096;

        // Page scripts run after this one and may replace globals, prototypes and their methods.
        // A replaced fetch, response, stream reader, promise or encoder could hand the program
        // other bytes than the store's package, and a replaced postMessage could read the replies;
        // so everything on the way from a request to the commands and back is kept here, before
        // any page script runs, and called through the kept Reflect.apply. Objects handed to
        // fetch and to the commands have no prototype, so that no member a page puts on
        // Object.prototype (a toJSON, a signal) reaches them.
        var apply = Reflect.apply;
        var createObject = Object.create;
        var prototypeOf = Object.getPrototypeOf;
        var NativeString = String;
        var NativeNumber = Number;
        var NativeError = Error;
        var NativePromise = Promise;
        var promiseThen = Promise.prototype.then;
        var promiseResolve = Promise.resolve;
        var NativeMap = Map;
        var mapGet = Map.prototype.get;
        var mapSet = Map.prototype.set;
        var mapDelete = Map.prototype.delete;
        var NativeArrayBuffer = ArrayBuffer;
        var NativeUint8Array = Uint8Array;
        var copyBytes = Uint8Array.prototype.set;
        var byteLengthOf = getter(prototypeOf(Uint8Array.prototype), "byteLength");
        var fromCharCode = String.fromCharCode;
        var regexExec = RegExp.prototype.exec;
        var decodeComponent = decodeURIComponent;
        var nativeFetch = window.fetch;
        var nativeBtoa = window.btoa;
        var postToWindow = window.postMessage;
        var pagePerformance = window.performance;
        var performanceNow = pagePerformance.now;
        var NativeAbortController = window.AbortController || null;
        var abortController = NativeAbortController ? NativeAbortController.prototype.abort : null;
        var signalOf = NativeAbortController
            ? getter(NativeAbortController.prototype, "signal")
            : null;
        var responseOk = getter(Response.prototype, "ok");
        var responseStatus = getter(Response.prototype, "status");
        var responseUrl = getter(Response.prototype, "url");
        var responseHeaders = getter(Response.prototype, "headers");
        var responseBody = getter(Response.prototype, "body");
        var headerValue = Headers.prototype.get;
        var getReader = ReadableStream.prototype.getReader;
        var readPiece = prototypeOf(new ReadableStream().getReader()).read;
        var ownOrigin = window.location.origin;

        // The package address: "https://", the platform domain or a sub-domain of it, then "/"
        // (so no port, no user info and nothing else before the path).
        var ADDRESS = /^https:\/\/([A-Za-z0-9.-]+)\//;
        var TOLVO_HOST = new RegExp(
            "^(?:[a-z0-9-]+\\.)*" + PLATFORM_DOMAIN.split(".").join("\\.") + "$",
            "i",
        );
        // The last "/"-separated segment of the text before the first "?".
        var LAST_SEGMENT = /^[^?]*\/([^\/?]*)/;

        // The shell's command interface as it was at install time: its public page global, else
        // its internal one when that offers an invoke.
        var invokeFunction = null;
        var invokeTarget = null;
        if (shellApi && shellApi.core && typeof shellApi.core.invoke === "function") {
            invokeFunction = shellApi.core.invoke;
            invokeTarget = shellApi.core;
        } else if (shellInternals && typeof shellInternals.invoke === "function") {
            invokeFunction = shellInternals.invoke;
            invokeTarget = shellInternals;
        }

        var jobs = new NativeMap(); // key -> { key, cancelled, ac }

        function getter(prototype, name) {
            return Object.getOwnPropertyDescriptor(prototype, name).get;
        }

        function now() {
            return apply(performanceNow, pagePerformance, []);
        }

        function rejected(reason) {
            return new NativePromise(function (resolve, reject) {
                reject(reason);
            });
        }

        // Hands the outcome of `value` (a promise or a plain value) to onValue or onFailure
        // through the kept `then`, which gives them the value as it was settled.
        function when(value, onValue, onFailure) {
            var promise = value;
            try {
                apply(promiseThen, promise, [onValue, onFailure]);
                return;
            } catch (notAPromise) {
                promise = apply(promiseResolve, NativePromise, [value]);
            }
            apply(promiseThen, promise, [onValue, onFailure]);
        }

        function ignore() {}

        function call(name, args) {
            if (!invokeFunction) {
                return rejected(new NativeError("no shell"));
            }
            try {
                return apply(invokeFunction, invokeTarget, [name, args]);
            } catch (error) {
                return rejected(error);
            }
        }

        // A command's argument object: no prototype, so JSON sees only these members.
        function args(name, value) {
            var object = createObject(null);
            if (name !== undefined) {
                object[name] = value;
            }
            return object;
        }

        function post(message) {
            try {
                apply(postToWindow, window, [message, ownOrigin]);
            } catch (e) {
                // a page whose origin is opaque has no origin to post to
            }
        }

        function sendHello() {
            post({ tolvoVesketReply: 1, op: "hello", ok: true });
        }

        function sendState(key, state) {
            post({ tolvoVesketReply: 1, op: "state", key: key, state: state });
        }

        function sendEnd(key, state, reason) {
            post({ tolvoVesketReply: 1, op: "state", key: key, state: state, reason: reason });
        }

        function sendInstalled(key, path) {
            post({ tolvoVesketReply: 1, op: "state", key: key, state: "installed", path: path });
        }

        function sendProgress(key, received, total, rate) {
            post({
                tolvoVesketReply: 1,
                op: "progress",
                key: key,
                received: received,
                total: total,
                rate: rate,
            });
        }

        function isTolvoAddress(address) {
            if (typeof address !== "string") {
                return false;
            }
            var match = apply(regexExec, ADDRESS, [address]);
            return match !== null && apply(regexExec, TOLVO_HOST, [match[1]]) !== null;
        }

        // The last path segment of the address without its query, percent-decoded (a segment
        // that is not valid percent-encoding throws); "<key>.exe" when that segment is empty.
        function packageName(address, key) {
            var segment = decodeComponent(apply(regexExec, LAST_SEGMENT, [address])[1]);
            return segment === "" ? NativeString(key) + ".exe" : segment;
        }

        function reasonOf(error) {
            var message = error !== null && typeof error === "object" ? error.message : undefined;
            return message ? NativeString(message) : NativeString(error);
        }

        function positiveNumber(value) {
            var number = NativeNumber(value);
            return number > 0 ? number : 0;
        }

        // The base64 text of `size` bytes of `memory`, turned into characters 0x8000 bytes at a
        // time so that no call gets an oversized argument list.
        function toBase64(memory, size) {
            var text = "";
            for (var offset = 0; offset < size; offset += SLICE_BYTES) {
                var count = size - offset < SLICE_BYTES ? size - offset : SLICE_BYTES;
                text += apply(fromCharCode, null, new NativeUint8Array(memory, offset, count));
            }
            return apply(nativeBtoa, window, [text]);
        }

        function forget(job) {
            if (apply(mapGet, jobs, [job.key]) === job) {
                apply(mapDelete, jobs, [job.key]);
            }
        }

        // One install job from its download to its end. Each step continues with the next
        // once its promise settles; any failure ends the job through `fail`.
        function runJob(job, address, size, kind) {
            var total = 0;
            var received = 0;
            var reader = null;
            var pieces = createObject(null);
            var pieceCount = 0;
            var buffered = 0;
            var reportedAt = 0;
            var reportedReceived = 0;

            function fail(error) {
                var cancelled = job.cancelled;
                forget(job);
                when(call("tolvo_vesket_cancel", args()), ignore, ignore);
                sendEnd(job.key, cancelled ? "cancelled" : "failed", reasonOf(error));
            }

            // Goes on with step(value) once `value` settles; a throw in the step fails the job.
            function then(value, step) {
                when(
                    value,
                    function (settled) {
                        try {
                            step(settled);
                        } catch (error) {
                            fail(error);
                        }
                    },
                    fail,
                );
            }

            function onResponse(response) {
                if (!isTolvoAddress(apply(responseUrl, response, []))) {
                    // redirected away from the platform's hosts
                    throw new NativeError("not a Tolvo address");
                }
                var body = apply(responseBody, response, []);
                if (!apply(responseOk, response, []) || !body) {
                    throw new NativeError("download " + apply(responseStatus, response, []));
                }
                var headers = apply(responseHeaders, response, []);
                total = positiveNumber(apply(headerValue, headers, ["content-length"])) || size;
                reader = apply(getReader, body, []);
                var beginArgs = args("filename", fileName);
                beginArgs.total = total || null;
                then(call("tolvo_vesket_begin", beginArgs), function () {
                    reportedAt = now();
                    readNext();
                });
            }

            function readNext() {
                then(apply(readPiece, reader, []), onPiece);
            }

            function onPiece(result) {
                if (job.cancelled) {
                    throw new NativeError("cancelled");
                }
                if (result.done) {
                    flush(finish);
                    return;
                }
                var piece = result.value;
                var length = apply(byteLengthOf, piece, []);
                pieces[pieceCount++] = piece;
                buffered += length;
                received += length;
                var at = now();
                if (at - reportedAt >= PROGRESS_MS) {
                    var rate = ((received - reportedReceived) * 1000) / (at - reportedAt);
                    sendProgress(job.key, received, total, rate);
                    reportedAt = at;
                    reportedReceived = received;
                }
                if (buffered >= FLUSH_BYTES) {
                    flush(readNext);
                } else {
                    readNext();
                }
            }

            // Sends the buffered pieces as one chunk, then goes on with `next`.
            function flush(next) {
                if (buffered === 0) {
                    next();
                    return;
                }
                var memory = new NativeArrayBuffer(buffered);
                var joined = new NativeUint8Array(memory);
                var offset = 0;
                for (var i = 0; i < pieceCount; i++) {
                    apply(copyBytes, joined, [pieces[i], offset]);
                    offset += apply(byteLengthOf, pieces[i], []);
                }
                var data = toBase64(memory, buffered);
                pieces = createObject(null);
                pieceCount = 0;
                buffered = 0;
                then(call("tolvo_vesket_chunk", args("data", data)), function () {
                    next();
                });
            }

            function finish() {
                sendProgress(job.key, received, total || received, 0);
                sendState(job.key, "verifying");
                var gap = received > size ? received - size : size - received;
                if (size !== 0 && gap > SIZE_TOLERANCE) {
                    throw new NativeError("size differs from the catalogue");
                }
                sendState(job.key, "installing");
                var install = call("tolvo_vesket_install", args("kind", kind));
                then(install, function (answer) {
                    forget(job);
                    if (answer && answer.exit === 0) {
                        var path = answer.path;
                        sendInstalled(job.key, path === undefined || path === null ? "" : path);
                    } else {
                        var exit = answer ? answer.exit : undefined;
                        var status = exit === undefined || exit === null ? "?" : NativeString(exit);
                        sendEnd(job.key, "failed", "installer exit " + status);
                    }
                });
            }

            var fileName;
            try {
                fileName = packageName(address, job.key);
            } catch (error) {
                fail(error);
                return;
            }
            sendState(job.key, "downloading");
            var init = createObject(null);
            init.credentials = "include";
            if (job.ac) {
                init.signal = apply(signalOf, job.ac, []);
            }
            var response;
            try {
                response = apply(nativeFetch, window, [address, init]);
            } catch (error) {
                fail(error);
                return;
            }
            then(response, onResponse);
        }

        function install(request) {
            var key = request.key;
            var address = request.url === undefined ? "" : request.url;
            if (!isTolvoAddress(address)) {
                sendEnd(key, "failed", "not a Tolvo address");
                return;
            }
            var job = {
                key: key,
                cancelled: false,
                ac: NativeAbortController ? new NativeAbortController() : null,
            };
            apply(mapSet, jobs, [key, job]);
            var kind = request.kind === undefined || request.kind === "" ? null : request.kind;
            runJob(job, address, positiveNumber(request.size), kind);
        }

        function cancel(key) {
            var job = apply(mapGet, jobs, [key]);
            if (!job) {
                return;
            }
            job.cancelled = true;
            if (job.ac) {
                try {
                    apply(abortController, job.ac, []);
                } catch (e) {
                    // the download may be over already
                }
            }
        }

        function listInstalled(id) {
            when(
                call("tolvo_vesket_installed", args()),
                function (apps) {
                    var list = apps === null || apps === undefined ? [] : apps;
                    post({ tolvoVesketReply: 1, op: "installed", id: id, apps: list });
                },
                function () {
                    post({ tolvoVesketReply: 1, op: "installed", id: id, apps: [] });
                },
            );
        }

        function launch(id, path) {
            var text = path === undefined ? "" : NativeString(path);
            when(
                call("tolvo_vesket_launch", args("path", text)),
                function () {
                    post({ tolvoVesketReply: 1, op: "launched", id: id });
                },
                function (error) {
                    post({
                        tolvoVesketReply: 1,
                        op: "launched",
                        id: id,
                        error: NativeString(error),
                    });
                },
            );
        }

        window.addEventListener("message", function (event) {
            if (event.source !== window) {
                return;
            }
            var data = event.data;
            if (!data || typeof data !== "object" || data.tolvoVesket !== 1) {
                return;
            }
            if (data.op === "hello") {
                sendHello();
            } else if (data.op === "installed") {
                listInstalled(data.id);
            } else if (data.op === "launch") {
                launch(data.id, data.path);
            } else if (data.op === "cancel") {
                cancel(data.key);
            } else if (data.op === "install") {
                install(data);
            }
        });

        sendHello();
    })();
})("@TOLVO_PLATFORM_DOMAIN@");
