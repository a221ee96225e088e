// The launcher guard: scopeTarget as a pure function, and the guard's run at document load.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const { DOMAIN, PANEL_ORIGIN, PANEL_URL, MemoryStorage, makePage } = require("./fake_page");

const T = { timeout: 5000 };
const O = PANEL_ORIGIN;

function scopeTargetOf() {
    const page = makePage({ href: `https://elsewhere.${DOMAIN}/`, panelUrl: PANEL_URL });
    page.inject();
    return page.window.__tlScopeTarget;
}

// [start, here, referrer, expected answer ("start": the start address as serialised)]
const CASES = [
    // the launcher entry paths of the same origin send the window back
    [PANEL_URL, `${O}/`, "", "start"],
    [PANEL_URL, O, "", "start"],
    [PANEL_URL, `${O}/index.html`, "", "start"],
    [PANEL_URL, `${O}/index.htm`, "", "start"],
    [PANEL_URL, `${O}/home`, "", "start"],
    [PANEL_URL, `${O}/?lang=fa`, "", "start"],
    [PANEL_URL, `${O}/#next`, "", "start"],
    [PANEL_URL, `https://PANEL.${DOMAIN}/`, "", "start"],
    [`HTTPS://Panel.${DOMAIN}/app/ormelith`, `${O}/`, "", `${O}/app/ormelith`],
    // step 1: unparsable start or here
    ["", `${O}/`, "", ""],
    ["not an address", `${O}/`, "", ""],
    [PANEL_URL, "", "", ""],
    [PANEL_URL, "/", "", ""],
    [undefined, undefined, undefined, ""],
    // step 2: another origin
    [PANEL_URL, `https://app.${DOMAIN}/`, "", ""],
    [PANEL_URL, `http://panel.${DOMAIN}/`, "", ""],
    [PANEL_URL, `${O}:8443/`, "", ""],
    ["data:/app/ormelith", "data:/", "", ""],
    // step 3: the start is not an own panel
    [`${O}/app/`, `${O}/`, "", ""],
    [`${O}/home`, `${O}/`, "", ""],
    [`${O}/x/app/ormelith`, `${O}/`, "", ""],
    // step 4: the browser panel is never pulled back
    [`${O}/app/browser`, `${O}/`, "", ""],
    [`${O}/app/browser/tab?x=1`, `${O}/home`, `${O}/home`, ""],
    [`${O}/app/browsers`, `${O}/`, "", `${O}/app/browsers`],
    // step 5: at or below the own panel
    [PANEL_URL, `${O}/app/ormelith`, `${O}/home`, ""],
    [PANEL_URL, `${O}/app/ormelith/settings`, "", ""],
    [PANEL_URL, `${O}/app/ormelithx`, `${O}/home`, "start"],
    // step 6: any key of KEEP_PARAMS, with any value, keeps the launcher
    [PANEL_URL, `${O}/?next=/app/x`, "", ""],
    [PANEL_URL, `${O}/?ticket=`, "", ""],
    [PANEL_URL, `${O}/?ticket`, "", ""],
    ...["auth", "redirect", "share", "tolvo_sso", "signin", "login"].map((key) => [
        PANEL_URL,
        `${O}/home?a=1&${key}=x`,
        "",
        "",
    ]),
    [PANEL_URL, `${O}/?%6Eext=1`, "", ""],
    [PANEL_URL, `${O}/?nextx=1`, "", "start"],
    // step 8: another page reached from the launcher
    [PANEL_URL, `${O}/app/other`, `${O}/home`, "start"],
    [PANEL_URL, `${O}/app/other`, `${O}/`, "start"],
    [PANEL_URL, `${O}/app/other`, `https://app.${DOMAIN}/home`, ""],
    [PANEL_URL, `${O}/app/other`, `${O}/app/third`, ""],
    [PANEL_URL, `${O}/app/other`, "not an address", ""],
    // step 9
    [PANEL_URL, `${O}/app/other`, "", ""],
];

test("scopeTarget answers by its steps", T, () => {
    const scopeTarget = scopeTargetOf();
    for (const [start, here, referrer, expected] of CASES) {
        const want = expected === "start" ? new URL(start).href : expected;
        assert.equal(scopeTarget(start, here, referrer), want, `${start} | ${here} | ${referrer}`);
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
    const page = makePage({ href: `${O}/?tlb=1`, panelUrl: `${O}/app/ormelith?tlb=7`, storage: "throws" });
    page.inject();
    assert.deepEqual(page.replaced, [`${O}/app/ormelith?tlb=2`]);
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
