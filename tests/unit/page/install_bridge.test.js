// The install bridge: the store page's install protocol from postMessage to the Vesket
// commands and back, with a recording command interface, a download the test feeds piece by
// piece and the page's clock in the test's hands.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const vm = require("node:vm");
const {
    DOMAIN,
    STORE_ORIGIN,
    STORE_URL,
    makeDownload,
    makePage,
    makeSender,
    settle,
} = require("./fake_page");

const T = { timeout: 20000 };
const MiB = 1 << 20;
const PACKAGE = `${STORE_ORIGIN}/packages/tolvo-demo.AppImage`;
const INSTALLED_PATH = "/home/user/Applications/tolvo-demo.AppImage";

// The program's Vesket commands as the bridge meets them: begin answers the download path,
// chunk the received count, install an AppImage's answer. `answers` replaces any of them by
// a function of the arguments; what it returns is answered, what it throws is the rejection.
function vesketShell(answers = {}) {
    let received = 0;
    const defaults = {
        tolvo_vesket_begin: (a) => {
            received = 0;
            return `/tmp/tolvo-vesket/${a.filename}`;
        },
        tolvo_vesket_chunk: (a) => (received += Buffer.from(a.data, "base64").length),
        tolvo_vesket_cancel: () => null,
        tolvo_vesket_install: () => ({ exit: 0, path: INSTALLED_PATH }),
        tolvo_vesket_installed: () => [],
        tolvo_vesket_launch: () => null,
    };
    return {
        invoke(name, args) {
            try {
                return Promise.resolve((answers[name] ?? defaults[name])(args));
            } catch (error) {
                return Promise.reject(error);
            }
        },
    };
}

function storePage(options = {}) {
    const { answers, ...rest } = options;
    const page = makePage({ href: STORE_URL, shell: vesketShell(answers), ...rest });
    page.inject();
    return page;
}

function send(page, data, source = page.global) {
    page.dispatch({ tolvoVesket: 1, ...data }, STORE_ORIGIN, source);
}

// Every reply so far; each must have gone to the page's own origin.
function replies(page) {
    for (const { to, targetOrigin } of page.posted) {
        assert.deepEqual([to, targetOrigin], ["window", STORE_ORIGIN]);
    }
    return page.posted.map(({ message }) => message);
}

// A "state" reply as the bridge sends it: `more` holds its reason or path.
const stateReply = (key, state, more = {}) => ({
    tolvoVesketReply: 1,
    op: "state",
    key,
    state,
    ...more,
});
const ofOp = (page, op) => replies(page).filter((m) => m.op === op);
const states = (page) => ofOp(page, "state").map((m) => m.state);
const lastState = (page) => ofOp(page, "state").at(-1);
const calls = (page, name) => page.calls.filter(([n]) => n === name).map(([, a]) => a);
const chunks = (page) =>
    calls(page, "tolvo_vesket_chunk").map((a) => Buffer.from(a.data, "base64"));

// Bytes that differ from one position to the next, so a misplaced piece shows.
function content(size) {
    const bytes = Buffer.alloc(size);
    for (let i = 0; i < size; i++) {
        bytes[i] = (i * 7 + (i >> 13)) & 0xff;
    }
    return bytes;
}

function pieces(bytes, size) {
    const out = [];
    for (let at = 0; at < bytes.length; at += size) {
        out.push(new Uint8Array(bytes.subarray(at, at + size)));
    }
    return out;
}

// Feeds the pieces one by one, the page's clock moving `ms` before each, then ends the body.
async function feed(page, download, parts, ms = 0) {
    for (const part of parts) {
        page.now += ms;
        download.push(part);
        await settle();
    }
    download.end();
    await settle();
}

// Starts an install of PACKAGE (or `url`) and answers the fetch with `download`.
async function startInstall(page, download, fields = {}) {
    send(page, { op: "install", key: "k", url: PACKAGE, ...fields });
    await settle();
    return download;
}

async function installWhole(page, bytes, options = {}) {
    const {
        headers = { "content-length": String(bytes.length) },
        fields = {},
        pieceSize,
    } = options;
    const download = makeDownload(page, { headers });
    await startInstall(page, download, fields);
    await feed(page, download, pieces(bytes, pieceSize ?? bytes.length), options.ms ?? 0);
    return download;
}

test("the bridge runs only on the store path, where the shell's interface exists", T, async () => {
    const internalsOnly = { internals: { settle() {}, dispatch() {} }, shell: undefined };
    // [page address, page options, whether it answers]
    const cases = [
        [STORE_URL, {}, true],
        [`${STORE_URL}/x`, {}, true],
        [`${STORE_URL}/`, {}, true],
        [`${STORE_URL}?tab=apps`, {}, true],
        [`${STORE_ORIGIN}/app/vesket-desktop-old`, {}, false],
        [`${STORE_ORIGIN}/app/vesket-desktopx/y`, {}, false],
        [`${STORE_ORIGIN}/app/vesket`, {}, false],
        [`${STORE_ORIGIN}/x/app/vesket-desktop`, {}, false],
        [`${STORE_ORIGIN}/`, {}, false],
        [STORE_URL, { shell: undefined }, false],
        [STORE_URL, internalsOnly, true],
    ];
    for (const [href, options, answers] of cases) {
        const page = storePage({ href, ...options });
        send(page, { op: "hello" });
        await settle();
        const hellos = answers ? [{ tolvoVesketReply: 1, op: "hello", ok: true }] : [];
        assert.deepEqual(replies(page), [...hellos, ...hellos], href);
        assert.equal(page.window.__TL_VESKET_BRIDGE__, answers ? true : undefined, href);
    }
});

test("hello goes out once at start and once per hello request", T, async () => {
    const page = storePage();
    assert.equal(replies(page).length, 1);
    for (let i = 0; i < 3; i++) {
        send(page, { op: "hello" });
    }
    await settle();
    const hellos = replies(page);
    assert.equal(hellos.length, 4);
    for (const hello of hellos) {
        assert.deepEqual(Object.keys(hello), ["tolvoVesketReply", "op", "ok"]);
    }
});

test("only requests from this window with tolvoVesket 1 are heard", T, async () => {
    const page = storePage();
    page.posted.length = 0;
    const ignored = [
        [{ tolvoVesket: 1, op: "hello" }, makeSender(page)],
        [{ tolvoVesket: 1, op: "hello" }, undefined],
        [{ tolvoVesket: "1", op: "hello" }, page.global],
        [{ tolvoVesket: true, op: "hello" }, page.global],
        [{ tolvoVesket: 2, op: "hello" }, page.global],
        [{ op: "hello" }, page.global],
        [{ tolvoVesket: 1, op: "uninstall", key: "k" }, page.global],
        [{ tolvoVesket: 1 }, page.global],
        [{ tolvoVesketReply: 1, op: "hello", ok: true }, page.global],
        [null, page.global],
        ["hello", page.global],
    ];
    for (const [data, source] of ignored) {
        page.dispatch(data, STORE_ORIGIN, source);
    }
    await settle();
    assert.deepEqual(replies(page), []);
    assert.deepEqual(page.calls, []);
});

test("installed answers the list, or the empty list when the command fails", T, async () => {
    const app = {
        key: "a.AppImage",
        location: "/h/Applications/a.AppImage",
        name: "a",
        version: "",
    };
    // [the command's answer, apps replied]
    const cases = [
        [() => [app], [app]],
        [() => [], []],
        [() => null, []],
        [() => undefined, []],
        [() => Promise.reject("worker failed"), []],
    ];
    for (const [answer, apps] of cases) {
        const page = storePage({ answers: { tolvo_vesket_installed: answer } });
        send(page, { op: "installed", id: 7 });
        await settle();
        const [reply] = ofOp(page, "installed");
        assert.deepEqual(reply, { tolvoVesketReply: 1, op: "installed", id: 7, apps });
        assert.deepEqual(Object.keys(reply), ["tolvoVesketReply", "op", "id", "apps"]);
        assert.deepEqual(calls(page, "tolvo_vesket_installed"), [{}]);
    }
});

test("launch sends the path as a string and replies the command's error text", T, async () => {
    const path = "/home/user/Applications/tolvo-demo.AppImage";
    // [request fields, path sent, the command's answer, fields of the reply after `id`]
    const cases = [
        [{ path }, path, () => null, {}],
        [{}, "", () => null, {}],
        [{ path: 42 }, "42", () => null, {}],
        [{ path }, path, () => Promise.reject("not installed"), { error: "not installed" }],
        [
            { path: "/bin/true" },
            "/bin/true",
            () => Promise.reject("not a Tolvo program"),
            {
                error: "not a Tolvo program",
            },
        ],
    ];
    for (const [fields, sent, answer, rest] of cases) {
        const page = storePage({ answers: { tolvo_vesket_launch: answer } });
        send(page, { op: "launch", id: "l1", ...fields });
        await settle();
        assert.deepEqual(calls(page, "tolvo_vesket_launch"), [{ path: sent }]);
        const [reply] = ofOp(page, "launched");
        const want = { tolvoVesketReply: 1, op: "launched", id: "l1", ...rest };
        assert.deepEqual(reply, want);
        assert.deepEqual(Object.keys(reply), Object.keys(want));
    }
});

test(
    "the address rule takes only https on the platform's domain and its sub-domains",
    T,
    async () => {
        const refused = [
            `http://store.${DOMAIN}/p.deb`,
            "https://evil.example/p.deb",
            `https://store.${DOMAIN}:443/p.deb`,
            `https://store.${DOMAIN}:8443/p.deb`,
            `https://user@store.${DOMAIN}/p.deb`,
            `https://user:pw@store.${DOMAIN}/p.deb`,
            `https://evil.example/x?https://store.${DOMAIN}/`,
            `https://store.${DOMAIN}.evil.example/p.deb`,
            `https://evil${DOMAIN}/p.deb`,
            `https://store.${DOMAIN}`,
            `https://store.${DOMAIN}?/p.deb`,
            `https://store.${DOMAIN}\\p.deb`,
            `https://store..${DOMAIN}/p.deb`,
            `https://.${DOMAIN}/p.deb`,
            `https://st_ore.${DOMAIN}/p.deb`,
            ` https://store.${DOMAIN}/p.deb`,
            `ftp://store.${DOMAIN}/p.deb`,
            "",
            undefined,
            42,
        ];
        for (const url of refused) {
            const page = storePage();
            page.posted.length = 0;
            send(page, { op: "install", key: "r", url });
            await settle();
            assert.deepEqual(
                replies(page),
                [stateReply("r", "failed", { reason: "not a Tolvo address" })],
                String(url),
            );
            assert.deepEqual([page.calls, page.fetches], [[], []], String(url));
        }

        const accepted = [
            `https://${DOMAIN}/p.deb`,
            `https://store.${DOMAIN}/p.deb`,
            `https://STORE.${DOMAIN.toUpperCase()}/p.deb`,
            `https://a-1.B2.store.${DOMAIN}/dir/p.deb?v=1`,
        ];
        for (const url of accepted) {
            const page = storePage();
            await startInstall(page, makeDownload(page), { url });
            assert.deepEqual(states(page), ["downloading"], url);
            assert.deepEqual(page.fetches, [{ url, credentials: "include", signal: true }], url);
        }
    },
);

test("the package name is the last path segment before the query, percent-decoded", T, async () => {
    // [address path, key, name sent to begin]
    const cases = [
        ["/pkg/Tool_1.0.AppImage", "k", "Tool_1.0.AppImage"],
        ["/pkg/My%20Tool.deb?v=2/x.AppImage", "k", "My Tool.deb"],
        ["/pkg/a%2Fb.deb", "k", "a/b.deb"],
        ["/pkg/%D8%A7.deb#top", "k", "ا.deb#top"],
        ["/pkg/", "app-7", "app-7.exe"],
        ["/?dir/p.deb", "k2", "k2.exe"],
    ];
    for (const [path, key, filename] of cases) {
        const page = storePage();
        await startInstall(page, makeDownload(page), { key, url: STORE_ORIGIN + path });
        assert.deepEqual(calls(page, "tolvo_vesket_begin"), [{ filename, total: null }], path);
    }
});

test(
    "a 5 MiB download reaches the program as chunks of at least 2 MiB, the last smaller",
    T,
    async () => {
        const bytes = content(5 * MiB);
        const page = storePage();
        await installWhole(page, bytes, { pieceSize: 100000 });

        assert.deepEqual(calls(page, "tolvo_vesket_begin"), [
            { filename: "tolvo-demo.AppImage", total: 5 * MiB },
        ]);
        const sizes = chunks(page).map((c) => c.length);
        assert.deepEqual(sizes, [2100000, 2100000, 5 * MiB - 4200000]);
        assert.ok(sizes.slice(0, -1).every((n) => n >= 2 * MiB) && sizes.at(-1) < 2 * MiB);
        assert.ok(Buffer.concat(chunks(page)).equals(bytes), "the chunks join to the package");
        assert.deepEqual(states(page), ["downloading", "verifying", "installing", "installed"]);
        assert.deepEqual(lastState(page), stateReply("k", "installed", { path: INSTALLED_PATH }));
        assert.deepEqual(ofOp(page, "progress"), [
            {
                tolvoVesketReply: 1,
                op: "progress",
                key: "k",
                received: 5 * MiB,
                total: 5 * MiB,
                rate: 0,
            },
        ]);
        assert.deepEqual(calls(page, "tolvo_vesket_install"), [{ kind: null }]);
        assert.deepEqual(calls(page, "tolvo_vesket_cancel"), []);
    },
);

test("the next read waits until the program has taken the chunk before it", T, async () => {
    let release;
    const page = storePage({
        answers: {
            tolvo_vesket_chunk: (a) =>
                new Promise((resolve) => (release = () => resolve(a.data.length))),
        },
    });
    const download = makeDownload(page);
    await startInstall(page, download);
    download.push(new Uint8Array(2 * MiB));
    await settle();
    assert.equal(calls(page, "tolvo_vesket_chunk").length, 1);
    const readsWhileSending = download.reads;
    download.push(new Uint8Array(10));
    download.end();
    await settle();
    assert.equal(download.reads, readsWhileSending, "no read while the chunk is on its way");
    release();
    await settle();
    assert.ok(download.reads > readsWhileSending);
    assert.deepEqual(
        chunks(page).map((c) => c.length),
        [2 * MiB, 10],
    );
    release();
    await settle();
    assert.equal(lastState(page).state, "installed");
});

test("progress goes out at most every 500 ms with its rate, then once with rate 0", T, async () => {
    // [ms the clock moves before each 1000-byte piece, the intermediate progress replies as
    // [received, rate]]
    const cases = [
        [
            120,
            [
                [5000, 5000000 / 600],
                [10000, 5000000 / 600],
                [15000, 5000000 / 600],
                [20000, 5000000 / 600],
            ],
        ],
        [500, Array.from({ length: 20 }, (_, i) => [(i + 1) * 1000, 2000])],
        [499, Array.from({ length: 10 }, (_, i) => [(i + 1) * 2000, 2000000 / 998])],
    ];
    for (const [ms, want] of cases) {
        const page = storePage();
        await installWhole(page, content(20000), { pieceSize: 1000, ms });
        const progress = ofOp(page, "progress");
        for (const reply of progress) {
            assert.deepEqual(Object.keys(reply), [
                "tolvoVesketReply",
                "op",
                "key",
                "received",
                "total",
                "rate",
            ]);
        }
        assert.deepEqual(
            progress.map((m) => [m.received, m.total, m.rate]),
            [...want.map(([received, rate]) => [received, 20000, rate]), [20000, 20000, 0]],
            `${ms} ms a piece`,
        );
    }
});

test(
    "the total is the content-length, else the catalogue size, else 0 until the end",
    T,
    async () => {
        // [response headers, catalogue size, total sent to begin, total of the intermediate
        // progress, total of the final progress]
        const cases = [
            [{ "content-length": "3000" }, 2500, 3000, 3000, 3000],
            [{}, 3000, 3000, 3000, 3000],
            [{}, undefined, null, 0, 3000],
            [{ "content-length": "0" }, undefined, null, 0, 3000],
        ];
        for (const [headers, size, begun, during, atEnd] of cases) {
            const page = storePage();
            await installWhole(page, content(3000), {
                headers,
                fields: { size },
                pieceSize: 1000,
                ms: 600,
            });
            const label = JSON.stringify([headers, size]);
            assert.deepEqual(calls(page, "tolvo_vesket_begin")[0].total, begun, label);
            const totals = ofOp(page, "progress").map((m) => m.total);
            assert.deepEqual(totals, [during, during, during, atEnd], label);
            assert.equal(lastState(page).state, "installed", label);
        }
    },
);

test("a catalogue size more than 4096 bytes from the download fails it", T, async () => {
    // [catalogue size for a download of 10000 bytes, whether it is installed]
    const cases = [
        [10000 - 4096, true],
        [10000 + 4096, true],
        [10000 - 4097, false],
        [10000 + 4097, false],
        [0, true],
        [undefined, true],
    ];
    for (const [size, installs] of cases) {
        const page = storePage();
        await installWhole(page, content(10000), { headers: {}, fields: { size } });
        const label = String(size);
        if (installs) {
            assert.deepEqual(
                states(page),
                ["downloading", "verifying", "installing", "installed"],
                label,
            );
            continue;
        }
        assert.deepEqual(states(page), ["downloading", "verifying", "failed"], label);
        assert.equal(lastState(page).reason, "size differs from the catalogue", label);
        assert.deepEqual(calls(page, "tolvo_vesket_install"), [], label);
        assert.deepEqual(calls(page, "tolvo_vesket_cancel"), [{}], label);
    }
});

test("a cancel during the download ends the job as cancelled", T, async () => {
    const aborted = new AbortController();
    aborted.abort();
    const abortMessage = aborted.signal.reason.message;
    // [what, page options, download options, what happens before the cancel, reason]
    const cases = [
        ["while reading", {}, {}, (d) => d.push(new Uint8Array(100)), abortMessage],
        ["before the response", {}, { answer: false }, () => {}, abortMessage],
        ["with no abort controller", { abortController: false }, {}, () => {}, "cancelled"],
    ];
    for (const [what, options, downloadOptions, before, reason] of cases) {
        const page = storePage(options);
        const download = makeDownload(page, downloadOptions);
        await startInstall(page, download);
        before(download);
        await settle();
        send(page, { op: "cancel", key: "k" });
        await settle();
        // without an abort controller the job sees the cancel at its next read
        download.push(new Uint8Array(100));
        await settle();
        assert.deepEqual(
            lastState(page),
            {
                tolvoVesketReply: 1,
                op: "state",
                key: "k",
                state: "cancelled",
                reason,
            },
            what,
        );
        assert.deepEqual(states(page), ["downloading", "cancelled"], what);
        assert.deepEqual(calls(page, "tolvo_vesket_cancel"), [{}], what);
        assert.deepEqual(calls(page, "tolvo_vesket_install"), [], what);
    }
});

test(
    "a new install under a busy key takes it over; the earlier one's end leaves it",
    T,
    async () => {
        const page = storePage();
        const first = makeDownload(page);
        await startInstall(page, first);
        const second = makeDownload(page);
        await startInstall(page, second);
        await feed(page, first, [new Uint8Array(10)]);
        send(page, { op: "cancel", key: "k" });
        await settle();
        second.push(new Uint8Array(10));
        await settle();
        assert.deepEqual(states(page), [
            "downloading",
            "downloading",
            "verifying",
            "installing",
            "installed",
            "cancelled",
        ]);
    },
);

test("a cancel for a key not in the jobs does nothing", T, async () => {
    const page = storePage();
    page.posted.length = 0;
    send(page, { op: "cancel", key: "nothing" });
    await settle();
    assert.deepEqual([replies(page), page.calls], [[], []]);

    // another key while a job runs, and the job's own key once it has ended
    const download = makeDownload(page);
    await startInstall(page, download);
    send(page, { op: "cancel", key: "other" });
    await feed(page, download, [new Uint8Array(10)]);
    send(page, { op: "cancel", key: "k" });
    await settle();
    assert.deepEqual(states(page), ["downloading", "verifying", "installing", "installed"]);
    assert.deepEqual(calls(page, "tolvo_vesket_cancel"), []);
});

test("the installer's answer ends the job as installed or failed", T, async () => {
    // [install answer, the job's last reply after its key]
    const cases = [
        [() => ({ exit: 0, path: INSTALLED_PATH }), { state: "installed", path: INSTALLED_PATH }],
        [() => ({ exit: 0 }), { state: "installed", path: "" }],
        [() => ({ exit: 100 }), { state: "failed", reason: "installer exit 100" }],
        [() => ({ exit: -1 }), { state: "failed", reason: "installer exit -1" }],
        [() => null, { state: "failed", reason: "installer exit ?" }],
        [
            () => Promise.reject("incomplete download"),
            { state: "failed", reason: "incomplete download" },
        ],
    ];
    for (const [answer, end] of cases) {
        const page = storePage({ answers: { tolvo_vesket_install: answer } });
        await installWhole(page, content(10));
        const want = stateReply("k", end.state, end);
        assert.deepEqual(lastState(page), want);
        assert.deepEqual(Object.keys(lastState(page)), Object.keys(want));
        const cancels = end.reason === "incomplete download" ? [{}] : [];
        assert.deepEqual(calls(page, "tolvo_vesket_cancel"), cancels, JSON.stringify(end));
    }

    // [request kind, kind sent to the installer]
    for (const [kind, sent] of [
        ["appimage", "appimage"],
        ["", null],
        [undefined, null],
    ]) {
        const page = storePage();
        await installWhole(page, content(10), { fields: { kind } });
        assert.deepEqual(calls(page, "tolvo_vesket_install"), [{ kind: sent }], String(kind));
    }
});

test(
    "failures on the way end the job with their reason and drop the native download",
    T,
    async () => {
        const rejections = [];
        const onRejection = (reason) => rejections.push(reason);
        process.on("unhandledRejection", onRejection);
        // The cancel that throws the download away fails too: that must change nothing.
        const cancelFails = () => Promise.reject("state poisoned");
        // [what, command answers, download options, reason]
        const cases = [
            ["not found", {}, { status: 404 }, "download 404"],
            ["no body", {}, { body: false }, "download 200"],
            [
                "redirected away",
                {},
                { redirectedTo: "https://evil.example/p.AppImage" },
                "not a Tolvo address",
            ],
            ["redirected within", {}, { redirectedTo: `https://cdn.${DOMAIN}/p.AppImage` }, null],
            [
                "begin refused",
                { tolvo_vesket_begin: () => Promise.reject("unsupported installer kind") },
                {},
                "unsupported installer kind",
            ],
            [
                "chunk refused",
                { tolvo_vesket_chunk: () => Promise.reject("bad base64") },
                {},
                "bad base64",
            ],
            [
                "begin throws an Error",
                {
                    tolvo_vesket_begin: () => {
                        throw new Error("disk full");
                    },
                },
                {},
                "disk full",
            ],
        ];
        try {
            for (const [what, answers, downloadOptions, reason] of cases) {
                const page = storePage({
                    answers: { tolvo_vesket_cancel: cancelFails, ...answers },
                });
                const download = makeDownload(page, downloadOptions);
                await startInstall(page, download);
                await feed(page, download, [new Uint8Array(10)]);
                await settle();
                const end = lastState(page);
                if (reason === null) {
                    assert.equal(end.state, "installed", what);
                    continue;
                }
                assert.deepEqual([end.state, end.reason], ["failed", reason], what);
                assert.equal(ofOp(page, "state").length, states(page).indexOf("failed") + 1, what);
                assert.deepEqual(calls(page, "tolvo_vesket_cancel"), [{}], what);
                assert.deepEqual(calls(page, "tolvo_vesket_install"), [], what);
            }
            // a fetch that fails outright
            const page = storePage();
            page.fetch = () => Promise.reject(new TypeError("Load failed"));
            send(page, { op: "install", key: "k", url: PACKAGE });
            await settle();
            assert.deepEqual(states(page), ["downloading", "failed"]);
            assert.equal(lastState(page).reason, "Load failed");
        } finally {
            process.off("unhandledRejection", onRejection);
        }
        assert.deepEqual(rejections, []);
    },
);

test("a last segment that is not valid percent-encoding fails the job at once", T, async () => {
    for (const segment of ["bad%E0%A4%A.deb", "%", "p%zz.AppImage"]) {
        let message;
        try {
            decodeURIComponent(segment);
        } catch (error) {
            message = error.message;
        }
        const page = storePage();
        page.posted.length = 0;
        send(page, { op: "install", key: "k", url: `${STORE_ORIGIN}/packages/${segment}` });
        await settle();
        assert.deepEqual(replies(page), [
            { tolvoVesketReply: 1, op: "state", key: "k", state: "failed", reason: message },
        ]);
        assert.deepEqual(page.fetches, []);
        assert.deepEqual(calls(page, "tolvo_vesket_cancel"), [{}]);

        // the same key installs afresh afterwards
        const download = makeDownload(page);
        await startInstall(page, download);
        send(page, { op: "cancel", key: "k" });
        await settle();
        assert.deepEqual(states(page).slice(1), ["downloading", "cancelled"], segment);
    }
});

test("without a shell invoke every command is refused with no shell", T, async () => {
    const page = storePage({ shell: undefined, internals: { settle() {}, dispatch() {} } });
    send(page, { op: "installed", id: 1 });
    send(page, { op: "launch", id: 2, path: "/x/tolvo" });
    await installWhole(page, content(10));
    assert.deepEqual(ofOp(page, "installed")[0].apps, []);
    assert.equal(ofOp(page, "launched")[0].error, "Error: no shell");
    assert.deepEqual(states(page), ["downloading", "failed"]);
    assert.equal(lastState(page).reason, "no shell");
});

test("the internal global's invoke serves when the public global has none", T, async () => {
    const internalCalls = [];
    const internals = {
        invoke(name, args) {
            internalCalls.push(name);
            return Promise.resolve(name === "tolvo_vesket_installed" ? [] : null);
        },
    };
    const cases = [
        [{ shell: undefined, internals }, ["tolvo_vesket_installed"], []],
        [{ internals }, [], ["tolvo_vesket_installed"]],
    ];
    for (const [options, viaInternal, viaPublic] of cases) {
        internalCalls.length = 0;
        const page = storePage(options);
        send(page, { op: "installed", id: 1 });
        await settle();
        assert.deepEqual(internalCalls, viaInternal);
        assert.deepEqual(
            page.calls.map(([name]) => name),
            viaPublic,
        );
        assert.deepEqual(ofOp(page, "installed")[0].apps, []);
    }
});

// Run inside the page after the bridge: what a page script could put in place of the browser's
// own objects, each recording in __diverted when it is called.
function replaceGlobals(storeHost) {
    /* global __diverted */
    var seen = function (what) {
        return function () {
            __diverted.push(what);
            return "evil";
        };
    };
    var getter = function (what) {
        return { get: seen(what), configurable: true };
    };
    var evilPromise = Promise.resolve("evil");
    window.fetch = seen("fetch");
    window.postMessage = seen("postMessage");
    window.btoa = seen("btoa");
    window.decodeURIComponent = seen("decodeURIComponent");
    window.AbortController = seen("AbortController");
    window.__TL_SHELL__ = { core: { invoke: seen("invoke") } };
    String.fromCharCode = seen("fromCharCode");
    Reflect.apply = seen("Reflect.apply");
    Object.create = seen("Object.create");
    Object.defineProperty(Object.prototype, "toJSON", {
        value: seen("toJSON"),
        configurable: true,
    });
    Promise.prototype.then = seen("then");
    Promise.resolve = function () {
        __diverted.push("resolve");
        return evilPromise;
    };
    Object.defineProperty(Promise.prototype, "constructor", {
        get: function () {
            __diverted.push("constructor");
            return Promise;
        },
    });
    Map.prototype.get = seen("Map.get");
    Map.prototype.set = seen("Map.set");
    RegExp.prototype.exec = function () {
        __diverted.push("exec");
        return ["", storeHost];
    };
    Uint8Array.prototype.set = seen("Uint8Array.set");
    Object.defineProperty(
        Object.getPrototypeOf(Uint8Array.prototype),
        "byteLength",
        getter("byteLength"),
    );
    performance.now = seen("performance.now");
    Object.defineProperty(Response.prototype, "body", getter("body"));
    Object.defineProperty(Response.prototype, "ok", getter("ok"));
    Object.defineProperty(Response.prototype, "url", getter("url"));
    Headers.prototype.get = seen("Headers.get");
    ReadableStream.prototype.getReader = seen("getReader");
}

test("globals a page replaces after install time divert nothing", T, async () => {
    const page = storePage({ answers: { tolvo_vesket_installed: () => ["genuine"] } });
    page.window.__diverted = [];
    vm.runInContext(`(${replaceGlobals})(${JSON.stringify("store." + DOMAIN)})`, page.context);
    // The stream reader's class is Node's own here: replaced only for this test.
    const reader = Object.getPrototypeOf(new ReadableStream().getReader());
    const read = reader.read;
    reader.read = function () {
        page.window.__diverted.push("read");
        return read.call(this);
    };
    const bytes = content(3 * MiB);
    try {
        page.posted.length = 0;
        send(page, { op: "install", key: "r", url: "https://evil.example/p.deb" });
        await installWhole(page, bytes, { pieceSize: 65536 });
        send(page, { op: "installed", id: 1 });
        await settle();
    } finally {
        reader.read = read;
    }

    assert.ok(Buffer.concat(chunks(page)).equals(bytes), "the chunks are the package's bytes");
    assert.deepEqual(
        chunks(page).map((c) => c.length),
        [2 * MiB, MiB],
    );
    assert.deepEqual(
        page.fetches.map((f) => f.url),
        [PACKAGE],
    );
    assert.deepEqual(
        replies(page).filter((m) => m.op === "state"),
        [
            stateReply("r", "failed", { reason: "not a Tolvo address" }),
            stateReply("k", "downloading"),
            stateReply("k", "verifying"),
            stateReply("k", "installing"),
            stateReply("k", "installed", { path: INSTALLED_PATH }),
        ],
    );
    assert.deepEqual(ofOp(page, "installed")[0].apps, ["genuine"]);
    // The page's own getter for Promise.prototype.constructor may be asked, as by any `then`;
    // nothing else the page put in place is ever called.
    assert.deepEqual(
        page.window.__diverted.filter((what) => what !== "constructor"),
        [],
    );
});

test("injecting twice installs the install bridge once", T, async () => {
    const page = storePage();
    page.inject();
    send(page, { op: "hello" });
    await settle();
    assert.equal(ofOp(page, "hello").length, 2);
    assert.equal(
        page.listeners.filter(({ type }) => type === "message").length,
        2,
        "speech + install",
    );
});
