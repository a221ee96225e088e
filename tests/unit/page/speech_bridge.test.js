// The speech bridge: message handling from postMessage to the speech commands, with a
// recording command interface in place of the shell's.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { DOMAIN, PANEL_ORIGIN, makePage, makeSender, settle } = require("./fake_page");

const T = { timeout: 5000 };

// A command interface that answers tts_available with `available` (a value, or a function
// giving the promise to return) and null for everything else.
function shellWith(available) {
    return {
        invoke(name) {
            if (name === "tts_available") {
                return typeof available === "function" ? available() : Promise.resolve(available);
            }
            return Promise.resolve(null);
        },
    };
}

function speechPage(options = {}) {
    const page = makePage({ shell: shellWith(true), ...options });
    page.inject();
    return page;
}

const spoken = (page) => page.calls.filter(([name]) => name === "tts_speak").map(([, a]) => a);
const named = (page, name) => page.calls.filter(([n]) => n === name).length;

async function speakOnce(data, origin = PANEL_ORIGIN) {
    const page = speechPage();
    page.dispatch({ type: "tolvo.tts.speak", ...data }, origin);
    await settle();
    return page;
}

test("speak cuts the text to 400 UTF-16 units, then trims it", T, async () => {
    const cases = [
        ["a".repeat(500), "a".repeat(400)],
        [" " + "a".repeat(399) + "b".repeat(100), "a".repeat(399)],
        ["x".repeat(398) + "  " + "y".repeat(100), "x".repeat(398)],
        ["\n  سلام دنیا \t", "سلام دنیا"],
        // 250 characters outside the BMP are 500 code units: the first 200 remain
        ["😀".repeat(250), "😀".repeat(200)],
    ];
    for (const [text, want] of cases) {
        const page = await speakOnce({ text });
        assert.deepEqual(spoken(page), [{ text: want, lang: "fa-IR", rate: 1 }]);
    }
});

test("blank, missing and non-string texts are ignored before any probe", T, async () => {
    for (const data of [{ text: "  \n\t " }, { text: "" }, {}, { text: 42 }, { text: ["a"] }]) {
        const page = await speakOnce(data);
        assert.deepEqual(page.calls, [], JSON.stringify(data));
    }
});

test("rate is used only when a number in (0, 2]; lang defaults to fa-IR", T, async () => {
    // [message fields, lang sent, rate sent]
    const cases = [
        [{ rate: 0 }, "fa-IR", 1],
        [{ rate: 2.5 }, "fa-IR", 1],
        [{ rate: "x" }, "fa-IR", 1],
        [{ rate: "1.5" }, "fa-IR", 1],
        [{ rate: -1 }, "fa-IR", 1],
        [{ rate: NaN }, "fa-IR", 1],
        [{ rate: 2 }, "fa-IR", 2],
        [{ rate: 0.25 }, "fa-IR", 0.25],
        [{ lang: "en-US", rate: 1.5 }, "en-US", 1.5],
        [{ lang: "" }, "", 1],
        [{ lang: 7 }, "fa-IR", 1],
    ];
    for (const [fields, lang, rate] of cases) {
        const page = await speakOnce({ text: "hi", ...fields });
        assert.deepEqual(spoken(page), [{ text: "hi", lang, rate }], JSON.stringify(fields));
    }
});

test("only trusted origins are heard", T, async () => {
    const cases = [
        [PANEL_ORIGIN, true],
        [`https://${DOMAIN}`, true],
        [`https://a.b.${DOMAIN}:8443`, true],
        [`http://app.${DOMAIN}`, true],
        ["http://localhost:8080", true],
        ["https://127.0.0.1", true],
        ["https://evil.example", false],
        [`https://evil${DOMAIN}`, false],
        [`https://${DOMAIN}.evil.example`, false],
        ["https://127.0.0.2", false],
        ["null", false],
        ["", false],
    ];
    for (const [origin, heard] of cases) {
        const page = await speakOnce({ text: "hi" }, origin);
        assert.equal(spoken(page).length, heard ? 1 : 0, origin);
    }
    // the page's own origin is trusted, wherever it is
    const own = speechPage({ href: "https://own.test/page" });
    own.dispatch({ type: "tolvo.tts.speak", text: "hi" }, "https://own.test");
    await settle();
    assert.equal(spoken(own).length, 1);
});

test("other messages are ignored", T, async () => {
    const page = speechPage();
    const ignored = [
        null,
        "tolvo.tts.speak",
        { text: "hi" },
        { type: 1 },
        { type: "tolvo.ttsx" },
        { type: "tolvo.tts.unknown", text: "hi" },
        { type: "tolvo.tts.pong" },
    ];
    for (const data of ignored) {
        page.dispatch(data, PANEL_ORIGIN);
    }
    await settle();
    assert.deepEqual(page.calls, []);
    assert.deepEqual(page.posted, []);
});

test("ping is answered with one pong when speech is available", T, async () => {
    const page = speechPage();
    page.dispatch({ type: "tolvo.tts.ping" }, PANEL_ORIGIN, makeSender(page));
    await settle();
    page.dispatch({ type: "tolvo.tts.ping" }, `https://app.${DOMAIN}`);
    await settle();
    assert.deepEqual(page.posted, [
        { to: "sender", message: { type: "tolvo.tts.pong" }, targetOrigin: PANEL_ORIGIN },
        {
            to: "window",
            message: { type: "tolvo.tts.pong" },
            targetOrigin: `https://app.${DOMAIN}`,
        },
    ]);
    assert.equal(named(page, "tts_available"), 1);

    // a page whose own origin is opaque hears "null" and answers to "*"
    const opaque = speechPage({ href: "data:text/html,x", origin: "null" });
    opaque.dispatch({ type: "tolvo.tts.ping" }, "null", makeSender(opaque));
    await settle();
    assert.deepEqual(opaque.posted, [
        { to: "sender", message: { type: "tolvo.tts.pong" }, targetOrigin: "*" },
    ]);
});

test("without speech there is no pong and nothing is spoken", T, async () => {
    const unavailable = [
        ["answer false", shellWith(false)],
        ["answer null", shellWith(null)],
        ["rejected probe", shellWith(() => Promise.reject("no"))],
        ["not a promise", { invoke: () => true }],
        ["invoke throws", { invoke: () => { throw new Error("gone"); } }],
        ["no command interface", undefined],
    ];
    for (const [why, shell] of unavailable) {
        const page = makePage({ shell });
        page.inject();
        page.dispatch({ type: "tolvo.tts.ping" }, PANEL_ORIGIN, makeSender(page));
        page.dispatch({ type: "tolvo.tts.speak", text: "hi" }, PANEL_ORIGIN);
        page.dispatch({ type: "tolvo.tts.stop" }, PANEL_ORIGIN);
        await settle();
        assert.deepEqual(page.posted, [], why);
        assert.deepEqual(page.calls.filter(([n]) => n !== "tts_available"), [], why);
        assert.ok(named(page, "tts_available") <= 1, why);
    }
});

test("the probe runs once; requests during it are answered from the cache", T, async () => {
    let answer;
    const page = speechPage({
        shell: shellWith(() => new Promise((resolve) => (answer = resolve))),
    });
    page.dispatch({ type: "tolvo.tts.speak", text: "first" }, PANEL_ORIGIN);
    page.dispatch({ type: "tolvo.tts.speak", text: "while pending" }, PANEL_ORIGIN);
    page.dispatch({ type: "tolvo.tts.ping" }, PANEL_ORIGIN);
    await settle();
    answer(true);
    await settle();
    page.dispatch({ type: "tolvo.tts.speak", text: "later" }, PANEL_ORIGIN);
    await settle();
    assert.equal(named(page, "tts_available"), 1);
    assert.deepEqual(spoken(page).map((a) => a.text), ["first", "later"]);
    assert.deepEqual(page.posted, []);
});

test("stop reaches tts_stop only once speech was found, and never probes", T, async () => {
    const page = speechPage();
    page.dispatch({ type: "tolvo.tts.stop" }, PANEL_ORIGIN);
    await settle();
    assert.deepEqual(page.calls, []);

    page.dispatch({ type: "tolvo.tts.ping" }, PANEL_ORIGIN);
    await settle();
    page.dispatch({ type: "tolvo.tts.stop" }, PANEL_ORIGIN);
    await settle();
    assert.deepEqual(page.calls, [["tts_available", {}], ["tts_stop", {}]]);
});

test("failed speech commands are not surfaced to the page", T, async () => {
    const rejections = [];
    const onRejection = (reason) => rejections.push(reason);
    process.on("unhandledRejection", onRejection);
    try {
        const page = makePage({
            shell: {
                invoke: (name) =>
                    name === "tts_available"
                        ? Promise.resolve(true)
                        : Promise.reject("no tts backend"),
            },
        });
        page.inject();
        page.dispatch({ type: "tolvo.tts.speak", text: "hi" }, PANEL_ORIGIN);
        await settle();
        page.dispatch({ type: "tolvo.tts.stop" }, PANEL_ORIGIN);
        await settle();
        await settle();
        assert.equal(page.calls.length, 3);
    } finally {
        process.off("unhandledRejection", onRejection);
    }
    assert.deepEqual(rejections, []);
});

test("injecting twice installs the speech bridge once", T, async () => {
    const page = speechPage();
    page.inject();
    assert.equal(page.listeners.filter(({ type }) => type === "message").length, 1);
    assert.equal(page.window.__TOLVO_DESKTOP__, true);
    assert.equal(page.window.__TOLVO_DESKTOP_BRIDGE_INSTALLED__, true);
    page.dispatch({ type: "tolvo.tts.speak", text: "once" }, PANEL_ORIGIN);
    await settle();
    page.dispatch({ type: "tolvo.tts.ping" }, PANEL_ORIGIN);
    await settle();
    assert.equal(spoken(page).length, 1);
    assert.equal(page.posted.length, 1);
});
