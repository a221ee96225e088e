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

    // install_bridge: the app-store page's install protocol goes here, as the third part, with
    // its own guard; it is added together with the app-store commands.
})("@TOLVO_PLATFORM_DOMAIN@");
