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

// options: href, origin (defaults to the href's), referrer, top (false: a sub-frame),
// panelUrl (undefined: not set), storage (a MemoryStorage, or "throws"), shell (an object
// with invoke(name, args), or undefined for a page without the command interface).
function makePage(options = {}) {
    const href = options.href ?? `${PANEL_ORIGIN}/`;
    const page = { replaced: [], posted: [], listeners: [], calls: [] };
    const win = {
        URL,
        console,
        location: {
            href,
            origin: options.origin ?? new URL(href).origin,
            replace(address) {
                page.replaced.push(String(address));
            },
        },
        document: { referrer: options.referrer ?? "" },
        addEventListener(type, listener) {
            page.listeners.push({ type, listener });
        },
        postMessage(message, targetOrigin) {
            page.posted.push({ to: "window", message: plain(message), targetOrigin });
        },
    };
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
                    return options.shell.invoke(name, args);
                },
            },
        };
    }
    page.window = win;
    page.context = vm.createContext(win);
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

module.exports = {
    DOMAIN,
    PANEL_ORIGIN,
    PANEL_URL,
    MemoryStorage,
    makePage,
    makeSender,
    settle,
    scopeCases,
};
