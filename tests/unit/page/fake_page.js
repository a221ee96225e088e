// A minimal page for running the desktop bridge in a Node vm context: just the parts of
// `window` the bridge touches, recorded so tests can see what it did.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

// The build passes the generated script (domain already filled in) and its domain; run by
// hand, the source is used with the placeholder replaced by the default domain.
const DOMAIN = (process.env.TOLVO_PLATFORM_DOMAIN || "tolvo.example").toLowerCase();
const SCRIPT = process.env.TOLVO_DESKTOP_BRIDGE_JS
    ? fs.readFileSync(process.env.TOLVO_DESKTOP_BRIDGE_JS, "utf8")
    : fs
          .readFileSync(path.join(__dirname, "../../../page/desktop_bridge.js"), "utf8")
          .replace("@TOLVO_PLATFORM_DOMAIN@", DOMAIN);

const PANEL_ORIGIN = `https://panel.${DOMAIN}`;
const PANEL_URL = `${PANEL_ORIGIN}/app/ormelith?standalone=1&sv=1.0.0.13`;
const STORE_ORIGIN = `https://store.${DOMAIN}`;
const STORE_URL = `${STORE_ORIGIN}/app/vesket-desktop`;

// The shared table of scopeTarget cases (also run in the web view by the end-to-end tests),
// with its placeholders filled in for this domain.
function scopeCases() {
    const file = path.join(__dirname, "scope_target_cases.json");
    const table = JSON.parse(fs.readFileSync(file, "utf8"));
    const panelHost = new URL(PANEL_ORIGIN).host;
    const fill = (text) =>
        text === null
            ? null
            : text
                  .replaceAll("{panel}", PANEL_ORIGIN)
                  .replaceAll("{panel_host}", panelHost)
                  .replaceAll("{PANEL_HOST}", panelHost.toUpperCase())
                  .replaceAll("{domain}", DOMAIN);
    return table.groups.map(({ what, cases }) => ({
        what,
        cases: cases.map(([start, here, referrer, expected]) => {
            const s = fill(start);
            const want = expected === "{start}" ? new URL(s).href : fill(expected);
            return [s, fill(here), fill(referrer), want];
        }),
    }));
}

// Plain data copied out of the vm's realm, so deepStrictEqual compares values, not realms.
const plain = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

class MemoryStorage {
    constructor() {
        this.items = new Map();
    }
    getItem(key) {
        return this.items.has(key) ? this.items.get(key) : null;
    }
    setItem(key, value) {
        this.items.set(key, String(value));
    }
}

// The page's own fetch classes, so that a test may replace their members as a page script
// would without touching Node's.
function fetchClasses() {
    class PageHeaders extends Headers {}
    class PageStream extends ReadableStream {}
    class PageResponse {
        #status;
        #headers;
        #body;
        #url;
        constructor({ status = 200, headers = {}, body = null, url = "" }) {
            this.#status = status;
            this.#headers = new PageHeaders(headers);
            this.#body = body;
            this.#url = url;
        }
        get ok() {
            return this.#status >= 200 && this.#status < 300;
        }
        get status() {
            return this.#status;
        }
        get headers() {
            return this.#headers;
        }
        get body() {
            return this.#body;
        }
        get url() {
            return this.#url;
        }
    }
    return { Headers: PageHeaders, ReadableStream: PageStream, Response: PageResponse };
}

// options: href, origin (defaults to the href's), referrer, top (false: a sub-frame),
// panelUrl (undefined: not set), storage (a MemoryStorage, or "throws"), shell (an object
// with invoke(name, args), or undefined for a page without the command interface),
// internals (the shell's internal global, when wanted), abortController (false: none).
// page.now is the page's clock (performance.now) in milliseconds; page.fetch(url, init)
// answers the page's fetch calls (see makeDownload); page.fetches records them.
function makePage(options = {}) {
    const href = options.href ?? `${PANEL_ORIGIN}/`;
    const page = { replaced: [], posted: [], listeners: [], calls: [], fetches: [], now: 0 };
    page.fetch = () => Promise.reject(new TypeError("Load failed"));
    const win = {
        URL,
        console,
        btoa,
        ...fetchClasses(),
        performance: { now: () => page.now },
        fetch(url, init) {
            page.fetches.push({ url, credentials: init.credentials, signal: !!init.signal });
            try {
                return pagePromise(page.fetch(url, init));
            } catch (error) {
                return pagePromise(Promise.reject(error));
            }
        },
        location: {
            href,
            origin: options.origin ?? new URL(href).origin,
            pathname: new URL(href).pathname,
            replace(address) {
                page.replaced.push(String(address));
            },
        },
        document: { referrer: options.referrer ?? "" },
        addEventListener(type, listener) {
            page.listeners.push({ type, listener });
        },
        postMessage(message, targetOrigin) {
            page.posted.push({ to: "window", message: structuredClone(message), targetOrigin });
        },
    };
    if (options.abortController !== false) {
        win.AbortController = AbortController;
    }
    win.window = win;
    win.self = win;
    win.top = options.top === false ? { other: "top" } : win;
    if (options.panelUrl !== undefined) {
        win.__TL_PANEL_URL = options.panelUrl;
    }
    if (options.storage === "throws") {
        Object.defineProperty(win, "sessionStorage", {
            get() {
                throw new Error("SecurityError: storage is not available");
            },
        });
    } else {
        win.sessionStorage = options.storage ?? new MemoryStorage();
    }
    if (options.shell) {
        win.__TL_SHELL__ = {
            core: {
                invoke(name, args) {
                    page.calls.push([name, plain(args)]);
                    const answer = options.shell.invoke(name, args);
                    return answer && typeof answer.then === "function"
                        ? pagePromise(answer)
                        : answer;
                },
            },
        };
    }
    if (options.internals) {
        win.__TL_SHELL_INTERNALS__ = options.internals;
    }
    page.window = win;
    page.context = vm.createContext(win);
    // Promises the page's own APIs answer are of the page's realm, as in a browser.
    const PagePromise = vm.runInContext("Promise", page.context);
    const resolveInPage = PagePromise.resolve.bind(PagePromise);
    const pagePromise = (value) => resolveInPage(value);
    // The page's global as its scripts see it (`window` inside the page): the source of the
    // page's own messages.
    page.global = vm.runInContext("window", page.context);
    page.inject = () => vm.runInContext(SCRIPT, page.context);
    // Delivers a message event to the bridge's listeners, as the browser would.
    page.dispatch = (data, origin, source) => {
        for (const { type, listener } of page.listeners) {
            if (type === "message") {
                listener({ data, origin, source });
            }
        }
    };
    return page;
}

// A window that sent a message and records what is posted back to it.
function makeSender(page) {
    return {
        postMessage(message, targetOrigin) {
            page.posted.push({ to: "sender", message: plain(message), targetOrigin });
        },
    };
}

// Lets every pending promise reaction of the page run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

const END = Symbol("end of body");

// A package download for page.fetch that the test drives: the response's status, headers
// and final address, and a body fed piece by piece (push, end). `reads` counts the reads
// that reached the body, `requests` the addresses fetched. Aborting the fetch's signal errors
// the body, or fails the fetch itself while it has not answered (answer: false holds the
// answer back until respond()).
function makeDownload(page, options = {}) {
    const { status = 200, headers = {}, redirectedTo, body = true, answer = true } = options;
    const queue = [];
    let wake = () => {};
    let controller = null;
    const download = { reads: 0, requests: [] };
    const stream = new page.window.ReadableStream(
        {
            start(c) {
                controller = c;
            },
            async pull(c) {
                download.reads++;
                while (queue.length === 0) {
                    await new Promise((resolve) => (wake = resolve));
                }
                const item = queue.shift();
                if (item === END) {
                    c.close();
                } else {
                    c.enqueue(item);
                }
            },
        },
        { highWaterMark: 0 },
    );
    download.push = (bytes) => {
        queue.push(bytes);
        wake();
    };
    download.end = () => {
        queue.push(END);
        wake();
    };
    let respond = () => {};
    download.respond = () => respond();
    page.fetch = (url, init) => {
        download.requests.push(url);
        const response = new page.window.Response({
            status,
            headers,
            body: body ? stream : null,
            url: redirectedTo ?? url,
        });
        return new Promise((resolve, reject) => {
            let answered = false;
            respond = () => {
                answered = true;
                resolve(response);
            };
            init.signal?.addEventListener("abort", () => {
                if (!answered) {
                    reject(init.signal.reason);
                }
                try {
                    controller.error(init.signal.reason);
                } catch {
                    // the body was finished already
                }
            });
            if (answer) {
                respond();
            }
        });
    };
    return download;
}

module.exports = {
    DOMAIN,
    PANEL_ORIGIN,
    PANEL_URL,
    STORE_ORIGIN,
    STORE_URL,
    MemoryStorage,
    makeDownload,
    makePage,
    makeSender,
    settle,
    scopeCases,
};
