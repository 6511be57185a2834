/*
 * Holds the page's three built-in files as static strings: the HTML document, its style sheet and
 * its script. The document loads the other two by the paths "/clock.css" and "/clock.js". The
 * script then opens "/events" and builds and updates the clock cards from the "layout" and "clock"
 * events that arrive there. Each function builds its text once, on first call, and returns a
 * reference to that same string every time.
 */
#include "ClockPage.h"

namespace ClockPage
{
const std::string& html()
{
    // The body starts in colour mode 0 and the status bar says it is connecting; the script hides
    // the bar when the stream opens and fills the empty main element.
    static const std::string text = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark light">
<title>Mirevo clocks</title>
<link rel="stylesheet" href="/clock.css">
<script src="/clock.js" defer></script>
</head>
<body class="mode-0">
<div id="status" class="status" role="status">Connecting&hellip;</div>
<main id="clocks" class="clocks"></main>
</body>
</html>
)";
    // A function-local static, so the reference stays valid for the rest of the program.
    return text;
}

// The body's mode-N class picks the colour variables, and each card's state-N class picks one of
// the four time colours. The "single" class turns the grid into one full-screen card. The time
// text is sized from the card's width through container units.
const std::string& style()
{
    // The five colour modes of the full-screen views: background, the four
    // state colours (stopped, running, pre-roll, interrupted) and the name.
    static const std::string text = R"(
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; }
body { font-family: "DejaVu Sans", "Helvetica Neue", Arial, sans-serif; transition: background 0.2s; }
body.mode-0 { --bg: #2d2d2d; --card: #282828; --s0: #add8e6; --s1: #90ee90; --s2: #ffff00; --s3: #ffa500; --name: #ffffff; --dim: #8c8c8c; }
body.mode-1 { --bg: #ffffff; --card: #f2f2f2; --s0: #000000; --s1: #000000; --s2: #000000; --s3: #000000; --name: #000000; --dim: #646464; }
body.mode-2 { --bg: #ffffff; --card: #f2f2f2; --s0: #808080; --s1: #000000; --s2: #808080; --s3: #808080; --name: #000000; --dim: #646464; }
body.mode-3 { --bg: #000000; --card: #141414; --s0: #ffffff; --s1: #ffffff; --s2: #ffffff; --s3: #ffffff; --name: #ffffff; --dim: #9a9a9a; }
body.mode-4 { --bg: #000000; --card: #141414; --s0: #808080; --s1: #ffffff; --s2: #808080; --s3: #808080; --name: #ffffff; --dim: #9a9a9a; }
body { background: var(--bg); color: var(--name); }
.status { position: fixed; top: 0; left: 0; right: 0; padding: 0.4em; text-align: center; font-size: 1.1rem;
          background: #a04000; color: #fff; z-index: 2; }
.status.hidden { display: none; }
.clocks { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 26rem), 1fr)); gap: 0.6rem; padding: 0.6rem; }
.clock { background: var(--card); border-radius: 0.6rem; padding: 0.6rem 0.9rem; min-width: 0; container-type: inline-size; }
.clock .head { display: flex; justify-content: space-between; gap: 0.5em; font-size: 1.1rem; }
.clock .name { font-weight: bold; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.clock .side { color: var(--dim); white-space: nowrap; }
/* As large as the card is wide: twelve digits and separators fill it. */
.clock .time { font-size: 13cqi; font-variant-numeric: tabular-nums; white-space: nowrap; line-height: 1.15; }
.clock .foot { display: flex; justify-content: space-between; gap: 0.5em; color: var(--dim); font-size: 1.05rem; min-height: 1.3em; }
.state-0 .time { color: var(--s0); }
.state-1 .time { color: var(--s1); }
.state-2 .time { color: var(--s2); }
.state-3 .time { color: var(--s3); }
body.single .clocks { display: flex; height: 100vh; padding: 0; }
body.single .clock { flex: 1; display: flex; flex-direction: column; justify-content: center; align-items: center;
                     border-radius: 0; background: var(--bg); }
body.single .clock .head { font-size: 6vw; }
body.single .clock .side { display: none; }
body.single .clock .time { font-size: min(13cqi, 45vh); }
body.single .clock .foot { font-size: 5vw; }
.missing { padding: 2rem; font-size: 1.5rem; color: var(--dim); }
)";
    return text;
}

const std::string& script()
{
    // A path under "/module/" shows only the decoded module name. A "mode" query of 0 to 4
    // overrides the mode the stream sends. A layout event rebuilds every card and pushes null for
    // each hidden module, so a clock event's index still finds its card. Text is set through
    // textContent, never as markup. The browser retries the stream itself; only when the source
    // ends up closed does the script open a new one a second later.
    static const std::string text = R"(
"use strict";
(function () {
  const prefix = "/module/";
  const single = location.pathname.startsWith(prefix)
    ? decodeURIComponent(location.pathname.slice(prefix.length)) : null;
  const chosenMode = new URLSearchParams(location.search).get("mode");
  const status = document.getElementById("status");
  const container = document.getElementById("clocks");
  let modules = [];
  let cards = [];

  if (single !== null) {
    document.body.classList.add("single");
    document.title = single + " \u2013 Mirevo";
  }

  function setMode(mode) {
    const m = /^[0-4]$/.test(chosenMode || "") ? chosenMode : String(mode);
    document.body.className = document.body.className.replace(/\bmode-\d\b/, "").trim() + " mode-" + m;
  }

  function element(tag, cls, text) {
    const e = document.createElement(tag);
    e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function layout(data) {
    setMode(data.mode);
    modules = data.modules;
    cards = [];
    container.replaceChildren();
    modules.forEach(function (m) {
      if (single !== null && m.name !== single) { cards.push(null); return; }
      const card = element("section", "clock state-0");
      const head = element("div", "head");
      head.append(element("span", "name", m.name), element("span", "side", m.output ? "OUT" : "IN"));
      const time = element("div", "time", "--:--:--");
      const foot = element("div", "foot");
      const rate = element("span", "rate", "");
      const follows = element("span", "follows", "");
      foot.append(rate, follows);
      card.append(head, time, foot);
      card.dataset.name = m.name;
      container.append(card);
      cards.push({ card: card, time: time, rate: rate, follows: follows });
    });
    if (single !== null && !cards.some(function (c) { return c !== null; }))
      container.append(element("div", "missing", "No module named \u201c" + single + "\u201d in this workspace."));
  }

  function clock(data) {
    const c = cards[data.i];
    if (!c) return;
    c.time.textContent = data.clock;
    c.rate.textContent = data.rate;
    c.follows.textContent = data.follows ? "\u2190 " + data.follows : "";
    c.card.className = "clock state-" + data.state;
  }

  function connect() {
    const source = new EventSource("/events");
    source.addEventListener("open", function () { status.classList.add("hidden"); });
    source.addEventListener("error", function () {
      status.textContent = "Connection to Mirevo lost \u2013 reconnecting\u2026";
      status.classList.remove("hidden");
      if (source.readyState === EventSource.CLOSED) setTimeout(connect, 1000);
    });
    source.addEventListener("layout", function (e) { layout(JSON.parse(e.data)); });
    source.addEventListener("clock", function (e) { clock(JSON.parse(e.data)); });
  }
  connect();
})();
)";
    return text;
}
} // namespace ClockPage
