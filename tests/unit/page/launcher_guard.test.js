// The launcher guard: scopeTarget as a pure function, and the guard's run at document load.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fakePage = require("./fake_page");

const { DOMAIN, PANEL_ORIGIN, PANEL_URL, MemoryStorage, makePage, scopeCases } = fakePage;

const T = { timeout: 5000 };
const O = PANEL_ORIGIN;

function scopeTargetOf() {
    const page = makePage({ href: `https://elsewhere.${DOMAIN}/`, panelUrl: PANEL_URL });
    page.inject();
    return page.window.__tlScopeTarget;
}

test("scopeTarget answers by its steps", T, () => {
    const scopeTarget = scopeTargetOf();
    for (const { what, cases } of scopeCases()) {
        for (const [start, here, referrer, expected] of cases) {
            const args = `${what}: ${start} | ${here} | ${referrer}`;
            assert.equal(scopeTarget(start, here, referrer), expected, args);
        }
    }
});

test("scopeTarget is pure: no navigation, no storage", T, () => {
    const storage = new MemoryStorage();
    const page = makePage({ href: `${O}/app/ormelith`, panelUrl: PANEL_URL, storage });
    page.inject();
    assert.equal(page.window.__tlScopeTarget(PANEL_URL, `${O}/`, ""), PANEL_URL);
    assert.deepEqual(page.replaced, []);
    assert.equal(storage.items.size, 0);
});

test("scopeTarget keeps the browser's URL parser when the page replaces it", T, () => {
    const page = makePage({ href: `${O}/app/ormelith`, panelUrl: PANEL_URL });
    page.inject();
    page.window.URL = function () {
        throw new Error("a polyfill");
    };
    assert.equal(page.window.__tlScopeTarget(PANEL_URL, `${O}/`, ""), PANEL_URL);
});

// One document load of the launcher page in the top frame, sharing the session storage.
function loadLauncher(options) {
    const page = makePage({ href: `${O}/`, panelUrl: PANEL_URL, ...options });
    page.inject();
    return page;
}

test("four launcher loads within 15 s bounce three times, then stay", T, () => {
    const storage = new MemoryStorage();
    const replaced = [1, 2, 3, 4].map(() => loadLauncher({ storage }).replaced);
    assert.deepEqual(replaced, [[PANEL_URL], [PANEL_URL], [PANEL_URL], []]);
    const record = JSON.parse(storage.getItem("tolvo.scope.bounce"));
    assert.deepEqual(Object.keys(record), ["n", "t"]);
    assert.equal(record.n, 3);
    assert.ok(Math.abs(Date.now() - record.t) < 60000);
});

test("the bounce record counts only inside its window and only when well formed", T, () => {
    const now = Date.now();
    // [stored text, bounces? , n stored afterwards]
    const cases = [
        [JSON.stringify({ n: 3, t: now - 20000 }), true, 1],
        [JSON.stringify({ n: 2, t: now - 1000 }), true, 3],
        [JSON.stringify({ n: 2.9, t: now - 1000 }), true, 3],
        [JSON.stringify({ n: 7, t: now - 1000 }), false, 7],
        // n is truncated to a 32-bit integer as the page's `| 0` does: 3.7 is 3, -1 stays -1,
        // 2^32 + 1 wraps to 1
        [JSON.stringify({ n: 3.7, t: now - 1000 }), false, 3.7],
        [JSON.stringify({ n: -1, t: now - 1000 }), true, 0],
        [JSON.stringify({ n: 2 ** 32 + 1, t: now - 1000 }), true, 2],
        [JSON.stringify({ n: "2", t: now - 1000 }), true, 1],
        [JSON.stringify({ n: 2, t: String(now) }), true, 1],
        [JSON.stringify([1, 2]), true, 1],
        ["5", true, 1],
    ];
    for (const [stored, bounces, nAfter] of cases) {
        const storage = new MemoryStorage();
        storage.setItem("tolvo.scope.bounce", stored);
        const page = loadLauncher({ storage });
        assert.deepEqual(page.replaced, bounces ? [PANEL_URL] : [], stored);
        assert.equal(JSON.parse(storage.getItem("tolvo.scope.bounce")).n, nAfter, stored);
    }
});

test("without session storage the count travels in tlb: 1, then 2, then stay", T, () => {
    const sep = PANEL_URL.includes("?") ? "&" : "?";
    const cases = [
        [`${O}/`, [`${PANEL_URL}${sep}tlb=1`]],
        [`${O}/?tlb=1`, [`${PANEL_URL}${sep}tlb=2`]],
        [`${O}/?tlb=2`, []],
        [`${O}/?lang=fa&tlb=1`, [`${PANEL_URL}${sep}tlb=2`]],
        [`${O}/?atlb=5`, [`${PANEL_URL}${sep}tlb=1`]],
        [`${O}/?tlb=`, [`${PANEL_URL}${sep}tlb=1`]],
        [`${O}/?tlb=99`, []],
    ];
    for (const [href, replaced] of cases) {
        assert.deepEqual(loadLauncher({ href, storage: "throws" }).replaced, replaced, href);
    }
    // an existing tlb of the start address is replaced, not repeated
    const again = makePage({
        href: `${O}/?tlb=1`,
        panelUrl: `${O}/app/ormelith?tlb=7`,
        storage: "throws",
    });
    again.inject();
    assert.deepEqual(again.replaced, [`${O}/app/ormelith?tlb=2`]);
});

test("a failing read, parse or write of the record falls back to tlb", T, () => {
    const failing = [
        { getItem: () => { throw new Error("read"); }, setItem() {} },
        { getItem: () => "{not json", setItem() {} },
        { getItem: () => null, setItem: () => { throw new Error("quota"); } },
    ];
    for (const storage of failing) {
        assert.deepEqual(loadLauncher({ storage }).replaced, [`${PANEL_URL}&tlb=1`]);
    }
});

test("the guard stays put when it has nothing to do", T, () => {
    const cases = [
        { top: false },
        { panelUrl: undefined },
        { panelUrl: "" },
        { panelUrl: 42 },
        { href: `${O}/app/ormelith?standalone=1` },
        { href: `${O}/?next=/x` },
        { href: `https://app.${DOMAIN}/` },
    ];
    for (const options of cases) {
        const storage = new MemoryStorage();
        const page = loadLauncher({ storage, ...options });
        assert.deepEqual(page.replaced, [], JSON.stringify(options));
        assert.equal(storage.items.size, 0, JSON.stringify(options));
        assert.equal(typeof page.window.__tlScopeTarget, "function");
        assert.equal(page.window.__TL_SCOPE_GUARD__, true);
    }
});

test("a page reached from the launcher is sent back by its referrer", T, () => {
    const page = loadLauncher({ href: `${O}/app/other`, referrer: `${O}/home` });
    assert.deepEqual(page.replaced, [PANEL_URL]);
});

test("errors never reach the page", T, () => {
    const page = makePage({ href: `${O}/`, panelUrl: PANEL_URL });
    page.window.location.replace = () => {
        throw new Error("navigation refused");
    };
    Object.defineProperty(page.window.document, "referrer", {
        get() {
            throw new Error("no referrer");
        },
    });
    assert.doesNotThrow(() => page.inject());
    assert.equal(typeof page.window.__tlScopeTarget, "function");
});

test("injecting twice installs the guard once", T, () => {
    const storage = new MemoryStorage();
    const page = makePage({ href: `${O}/`, panelUrl: PANEL_URL, storage });
    page.inject();
    const first = page.window.__tlScopeTarget;
    page.inject();
    assert.equal(page.window.__tlScopeTarget, first);
    assert.deepEqual(page.replaced, [PANEL_URL]);
    assert.equal(JSON.parse(storage.getItem("tolvo.scope.bounce")).n, 1);
});
