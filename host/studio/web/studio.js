// The studio's page: talks to the server that served it, with the access token it was
// given, about one session (one document).
"use strict";

const token = document.body.dataset.token;
const $ = (id) => document.getElementById(id);
const KIND_ORDER = ["tool", "brush", "colorfilter", "transition", "selection", "import", "export"];
const KIND_TITLES = { tool: "Tools", brush: "Brushes", colorfilter: "Color filters",
  transition: "Transitions", selection: "Selection modifiers", import: "Import filters",
  export: "Export filters" };

const state = {
  session: null,
  doc: null,
  plugins: [],
  chosen: null,      // palette entry
  page: null,        // the page's controls and settings
  zoom: 1,
  pan: { x: 20, y: 20 },
  inFlight: 0,
  job: null,
  gesture: "",
  lastError: "",
  pictureRevision: -1,
};
window.studio = {
  state,
  idle: () => state.inFlight === 0 && !state.job && !tool.down && tool.queue.length === 0 &&
    !tool.sending && pageQueue.length === 0 && !pageSending,
};

// ---- talking to the server ---------------------------------------------------------

function query(fields) {
  const params = new URLSearchParams();
  params.set("token", token);
  if (state.session) params.set("session", state.session);
  for (const [k, v] of Object.entries(fields || {})) params.set(k, String(v));
  return params;
}

function url(path, fields) {
  return path + "?" + query(fields).toString();
}

async function api(method, path, fields) {
  state.inFlight++;
  try {
    const init = { method, headers: { "X-Studio-Token": token } };
    let target = path;
    if (method === "GET") {
      target = url(path, fields);
    } else {
      init.body = query(fields);
    }
    const response = await fetch(target, init);
    const body = await response.json().catch(() => ({ error: "the server sent no answer" }));
    if (!response.ok || body.error) throw new Error(body.error || "HTTP " + response.status);
    return body;
  } catch (e) {
    showMessage(e.message, true);
    throw e;
  } finally {
    state.inFlight--;
  }
}

function showMessage(text, error) {
  const m = $("message");
  m.textContent = text || "";
  m.className = error ? "error" : "";
  if (error) state.lastError = text;
}

// ---- the document ------------------------------------------------------------------

function showDocument(doc) {
  const resized = !state.doc || state.doc.width !== doc.width || state.doc.height !== doc.height;
  state.doc = doc;
  if (resized) fitView();
  const has = doc.width > 0;
  if (has && doc.revision !== state.pictureRevision) {
    state.pictureRevision = doc.revision;
    $("picture").src = url("/api/frame.png", { frame: doc.frame, rev: doc.revision });
    $("overlay").src = url("/api/selection.png", { rev: doc.revision });
    $("preview-picture").hidden = true;
    showFrames(doc);
  } else if (has) {
    showFrames(doc);
  }
  $("overlay").hidden = !doc.selection.active;
  $("undo").disabled = doc.undo.length === 0;
  $("undo").title = doc.undo.length ? "Undo " + doc.undo[doc.undo.length - 1] : "";
  $("redo").disabled = doc.redo.length === 0;
  $("redo").title = doc.redo.length ? "Redo " + doc.redo[doc.redo.length - 1] : "";
  if (has) $("frame-duration").value = Math.round(doc.frames[doc.frame].durationMs);
  $("tool-preview").setAttribute("width", doc.width);
  $("tool-preview").setAttribute("height", doc.height);
  $("tool-preview").setAttribute("viewBox", `0 0 ${doc.width} ${doc.height}`);
  document.title = "Kelvane Studio" + (doc.path ? " - " + doc.path : "");
  if (state.chosen && state.chosen.kind === "transition") updateTransitionInputs();
}

let framesShown = "";
function showFrames(doc) {
  // The strip is made again only when what it shows changed.
  const key = [doc.revision, doc.frame, doc.layer, doc.frames.length,
               doc.frames.map((f) => f.durationMs).join()].join(":");
  if (key === framesShown) return;
  framesShown = key;
  const box = $("frames");
  box.textContent = "";
  doc.frames.forEach((frame, i) => {
    const item = document.createElement("div");
    item.className = "frame" + (i === doc.frame ? " current" : "");
    item.dataset.frame = i;
    const img = document.createElement("img");
    img.src = url("/api/frame.png", { frame: i, rev: doc.revision });
    item.append(img, `${i}${frame.name ? " " + frame.name : ""} · ${Math.round(frame.durationMs)} ms`);
    item.onclick = () => frameOp("select", { frame: i });
    box.append(item);
  });
  const layers = $("layers");
  layers.textContent = "";
  if (doc.layers.length > 1) {
    const select = document.createElement("select");
    doc.layers.forEach((name, i) => select.add(new Option(`${i} ${name}`, i, false, i === doc.layer)));
    select.onchange = () => frameOp("select", { layer: select.value });
    layers.append("Layer ", select);
  }
}

async function refreshDocument() {
  showDocument(await api("GET", "/api/document"));
}

async function frameOp(op, fields) {
  showDocument(await api("POST", "/api/frame", Object.assign({ op }, fields)));
}

// ---- background jobs ---------------------------------------------------------------

async function startJob(path, fields, label) {
  const started = await api("POST", path, fields);
  state.job = started;
  $("job").hidden = false;
  $("job-text").textContent = label || started.kind;
  $("job-progress").value = 0;
  for (;;) {
    await new Promise((r) => setTimeout(r, 120));
    let answer;
    try {
      answer = await api("GET", "/api/job");
    } catch (e) {
      break;  // the server is gone or the session closed; the message says so
    }
    const job = answer.job;
    if (!job || job.id !== started.job) break;
    $("job-progress").value = job.progress;
    if (job.state !== "running") {
      if (job.state === "failed") showMessage(job.error, true);
      else if (job.state === "cancelled") showMessage(started.kind + " cancelled");
      else showMessage(started.kind + " done");
      break;
    }
  }
  $("job").hidden = true;
  await refreshDocument();
  state.job = null;
}

// ---- the palette -------------------------------------------------------------------

async function loadPalette() {
  const { plugins } = await api("GET", "/api/plugins");
  state.plugins = plugins;
  const box = $("palette");
  box.textContent = "";
  for (const kind of KIND_ORDER) {
    const members = plugins.filter((p) => p.kind === kind);
    if (!members.length) continue;
    const heading = document.createElement("h3");
    heading.textContent = KIND_TITLES[kind];
    box.append(heading);
    for (const p of members) {
      const button = document.createElement("button");
      button.className = "plugin";
      button.dataset.clsid = p.clsid;
      button.dataset.name = p.name;
      button.dataset.kind = p.kind;
      button.title = p.progId;
      const img = document.createElement("img");
      img.src = url("/api/bitmap", { clsid: p.clsid });
      img.onerror = () => img.replaceWith(Object.assign(document.createElement("span"), { className: "blank" }));
      button.append(img, p.name || p.progId);
      button.onclick = () => choose(p);
      box.append(button);
    }
  }
}

async function choose(plugin, mode) {
  const page = await api("POST", "/api/choose", { clsid: plugin.clsid, mode: mode || "draw" });
  state.chosen = plugin;
  state.mode = mode || "draw";
  for (const b of document.querySelectorAll(".plugin")) {
    b.classList.toggle("chosen", b.dataset.clsid === plugin.clsid);
  }
  $("chosen-name").textContent = plugin.name || plugin.progId;
  $("prompt").textContent = "";
  $("info").textContent = "";
  $("tool-preview").textContent = "";
  $("viewport").style.cursor = plugin.kind === "tool" ? "crosshair" : "";
  tool.cursor = undefined;
  showPage(page);
  showActions(plugin);
  await refreshDocument();
}

// ---- the option page ---------------------------------------------------------------

let pageImageRevision = 0;
function showPage(page) {
  state.page = page;
  const img = $("page-image");
  if (!page.open || !page.controls.length && page.width === 0) {
    img.hidden = true;
    return;
  }
  img.hidden = false;
  img.width = page.width;
  img.height = page.height;
  img.src = url("/api/page.png", { n: ++pageImageRevision });
  $("page-list").hidden = true;
  if (state.chosen && state.chosen.kind === "colorfilter" && $("live-preview") &&
      $("live-preview").checked) {
    schedulePreview();
  }
  if (state.chosen && state.chosen.kind === "transition") scrub();
}

function controlAt(x, y) {
  if (!state.page) return null;
  let found = null;
  for (const c of state.page.controls) {
    const [l, t, r, b] = c.rect;
    if (x >= l && x < r && y >= t && y < b) found = c;  // later windows lie on top
  }
  return found;
}

// Page input goes out one message at a time, in order.
const pageQueue = [];
let pageSending = false;
function pageInput(fields) {
  pageQueue.push(fields);
  if (!pageSending) flushPage();
}
async function flushPage() {
  pageSending = true;
  try {
    while (pageQueue.length) {
      const fields = pageQueue.shift();
      // Moves that piled up while waiting: only the latest counts.
      if (fields.kind === "move" && pageQueue.length && pageQueue[0].kind === "move") continue;
      try {
        showPage(await api("POST", "/api/page/input", fields));
      } catch (e) { /* shown */ }
    }
  } finally {
    pageSending = false;
  }
}

function pagePoint(e) {
  const r = $("page-image").getBoundingClientRect();
  return { x: Math.floor(e.clientX - r.left), y: Math.floor(e.clientY - r.top) };
}

let pageButton = false;
$("page-image").addEventListener("mousedown", (e) => {
  e.preventDefault();
  $("page-box").focus();
  const p = pagePoint(e);
  const c = controlAt(p.x, p.y);
  if (c && c.enabled && c.items && /combobox/i.test(c.class)) {
    const list = $("page-list");
    list.textContent = "";
    c.items.forEach((item, i) => list.add(new Option(item, i, false, i === c.selected)));
    list.style.left = c.rect[0] + "px";
    list.style.top = c.rect[1] + "px";
    list.style.width = (c.rect[2] - c.rect[0]) + "px";
    list.hidden = false;
    list.dataset.x = p.x;
    list.dataset.y = p.y;
    list.focus();
    return;
  }
  if (c && c.enabled && c.swatch) {
    const picker = $("page-color");
    picker.dataset.x = p.x;
    picker.dataset.y = p.y;
    picker.click();
    return;
  }
  pageButton = true;
  pageInput({ kind: "down", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey });
});
document.addEventListener("mousemove", (e) => {
  if (!pageButton) return;
  const p = pagePoint(e);
  pageInput({ kind: "move", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey });
});
document.addEventListener("mouseup", (e) => {
  if (!pageButton) return;
  pageButton = false;
  const p = pagePoint(e);
  pageInput({ kind: "up", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey });
});
$("page-image").addEventListener("dblclick", (e) => {
  const p = pagePoint(e);
  pageInput({ kind: "dblclick", x: p.x, y: p.y });
});
$("page-image").addEventListener("wheel", (e) => {
  e.preventDefault();
  const p = pagePoint(e);
  pageInput({ kind: "wheel", x: p.x, y: p.y, delta: e.deltaY < 0 ? 120 : -120 });
}, { passive: false });
$("page-list").addEventListener("change", () => {
  const list = $("page-list");
  list.hidden = true;
  pageInput({ kind: "pick", x: list.dataset.x, y: list.dataset.y, index: list.value });
});
$("page-list").addEventListener("blur", () => { $("page-list").hidden = true; });
$("page-color").addEventListener("change", () => {
  const picker = $("page-color");
  pageInput({ kind: "color", x: picker.dataset.x, y: picker.dataset.y, color: picker.value });
});
// Keys typed on the page go to the control with the focus there, as virtual keys and
// characters.
$("page-box").addEventListener("keydown", (e) => {
  if (e.target !== $("page-box")) return;
  e.preventDefault();
  // The window system makes the characters of keys itself (TranslateMessage); a character
  // no key of its layout types arrives as the character alone.
  const code = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
  if (code > 126) pageInput({ kind: "char", key: code });
  else pageInput({ kind: "key", key: e.keyCode, shift: +e.shiftKey, ctrl: +e.ctrlKey });
});
$("page-box").addEventListener("keyup", (e) => {
  if (e.target !== $("page-box")) return;
  e.preventDefault();
  pageInput({ kind: "key", key: e.keyCode, keyUp: 1 });
});

// ---- what each kind of plug-in offers besides its page ---------------------------------

function button(id, text, action) {
  const b = document.createElement("button");
  b.id = id;
  b.textContent = text;
  b.onclick = action;
  return b;
}

function labelled(text, input) {
  const l = document.createElement("label");
  l.append(text, input);
  return l;
}

function numberInput(id, value, min) {
  const i = document.createElement("input");
  i.type = "number";
  i.id = id;
  i.value = value;
  i.min = min;
  i.style.width = "5em";
  return i;
}

let previewTimer = null;
function schedulePreview() {
  clearTimeout(previewTimer);
  previewTimer = setTimeout(() => { if (!state.job) runPreview(); }, 250);
}

async function runPreview() {
  await startJob("/api/preview", { alternate: +($("use-alternate") || {}).checked || 0 }, "preview");
  const img = $("preview-picture");
  img.src = url("/api/preview.png", { n: Date.now() });
  img.hidden = !$("show-preview").checked;
}

function showActions(plugin) {
  const box = $("actions");
  box.textContent = "";
  $("preview-picture").hidden = true;
  if (plugin.kind === "colorfilter") {
    const live = Object.assign(document.createElement("input"), { type: "checkbox", id: "live-preview" });
    const shown = Object.assign(document.createElement("input"), { type: "checkbox", id: "show-preview", checked: true });
    shown.onchange = () => { $("preview-picture").hidden = !shown.checked; };
    const alternate = Object.assign(document.createElement("input"), { type: "checkbox", id: "use-alternate" });
    box.append(labelled("Preview as the page changes ", live), labelled("Show the preview ", shown),
               labelled("Use the alternate colour ", alternate),
               button("preview", "Preview", () => runPreview()),
               button("apply", "Apply", async () => {
                 await startJob("/api/apply", { alternate: +alternate.checked }, "apply " + plugin.name);
               }));
  } else if (plugin.kind === "transition") {
    const n = state.doc ? state.doc.frames.length : 1;
    const scrubber = Object.assign(document.createElement("input"),
      { type: "range", id: "scrubber", min: 0, max: 1000, value: 500 });
    scrubber.oninput = () => scrub();
    const preview = Object.assign(document.createElement("img"), { id: "transition-preview" });
    preview.style.maxWidth = "380px";
    box.append(labelled("From frame ", numberInput("transition-from", 0, 0)),
               labelled("To frame ", numberInput("transition-to", Math.min(1, n - 1), 0)),
               labelled("Frames ", numberInput("transition-frames", 10, 2)),
               labelled("Progress ", scrubber), preview,
               button("transition-run", "Make the frames", () => startJob("/api/transition", {
                 from: $("transition-from").value, to: $("transition-to").value,
                 frames: $("transition-frames").value }, "transition " + plugin.name)));
    for (const id of ["transition-from", "transition-to"]) $(id).onchange = () => scrub();
    scrub();
  } else if (plugin.kind === "selection") {
    box.append(button("modify-selection", "Change the selection", () =>
      startJob("/api/modify-selection", {}, plugin.name)));
  } else if (plugin.kind === "tool") {
    const select = document.createElement("select");
    select.id = "tool-mode";
    const modes = ["draw", "select", "path"];
    (plugin.modes || []).forEach((name, i) => {
      if (name) select.add(new Option(name + " (" + modes[i] + ")", modes[i], false, modes[i] === state.mode));
    });
    select.onchange = () => choose(plugin, select.value);
    box.append(labelled("Mode ", select), document.createTextNode("Lines and outlines use the brush: " +
               (state.doc ? state.doc.brush : "Round")));
  } else if (plugin.kind === "brush") {
    box.append(document.createTextNode("The tools now stroke with " + plugin.name + "."));
  } else if (plugin.kind === "export") {
    box.append(document.createTextNode("Save writes ." + plugin.extension +
               " files with these pages' settings."));
  }
  if (plugin.kind === "selection" || plugin.kind === "tool") {
    for (const what of ["all", "none", "invert"]) {
      box.append(button("select-" + what, "Select " + what, async () =>
        showDocument(await api("POST", "/api/select", { what }))));
    }
  }
}

function updateTransitionInputs() {
  const n = state.doc.frames.length;
  for (const id of ["transition-from", "transition-to"]) if ($(id)) $(id).max = n - 1;
}

function scrub() {
  const img = $("transition-preview");
  if (!img || !state.doc || !state.doc.width) return;
  img.src = url("/api/transition.png", { from: $("transition-from").value,
    to: $("transition-to").value, progress: $("scrubber").value, n: ++pageImageRevision });
}

// ---- the canvas and the tools --------------------------------------------------------

function applyView() {
  $("stage").style.transform = `translate(${state.pan.x}px, ${state.pan.y}px) scale(${state.zoom})`;
  $("zoom-text").textContent = Math.round(state.zoom * 100) + "%";
}

function zoomBy(factor, cx, cy) {
  const z = Math.min(32, Math.max(1 / 16, state.zoom * factor));
  const r = $("viewport").getBoundingClientRect();
  const px = (cx === undefined ? r.width / 2 : cx - r.left);
  const py = (cy === undefined ? r.height / 2 : cy - r.top);
  state.pan.x = px - (px - state.pan.x) * z / state.zoom;
  state.pan.y = py - (py - state.pan.y) * z / state.zoom;
  state.zoom = z;
  applyView();
}

function picturePoint(e) {
  const r = $("stage").getBoundingClientRect();
  return { x: Math.floor((e.clientX - r.left) / state.zoom), y: Math.floor((e.clientY - r.top) / state.zoom) };
}

// Tool steps go out in order, each after the last one's answer; moves that pile up in
// the meantime are merged into the latest.
const tool = { down: false, queue: [], sending: false };
function toolStep(fields) {
  tool.queue.push(fields);
  if (!tool.sending) flushTool();
}
async function flushTool() {
  tool.sending = true;
  try {
    while (tool.queue.length) {
      const fields = tool.queue.shift();
      if (fields.kind === "move" && tool.queue.length && tool.queue[0].kind === "move") continue;
      fields.zoom = Math.round(state.zoom * 100);
      let answer;
      try {
        answer = await api("POST", "/api/tool", fields);
      } catch (e) {
        if (fields.kind === "down") tool.queue = tool.queue.filter((f) => f.kind !== "move" && f.kind !== "up");
        continue;
      }
      showToolAnswer(answer);
    }
  } finally {
    tool.sending = false;
  }
}

function showToolAnswer(answer) {
  $("prompt").textContent = answer.prompt || "";
  $("info").textContent = answer.info || "";
  state.gesture = answer.gesture;
  const svg = $("tool-preview");
  svg.textContent = "";
  const segments = (list, kind) => {
    for (const [x0, y0, x1, y1] of list || []) {
      const line = document.createElementNS("http://www.w3.org/2000/svg", "line");
      line.setAttribute("x1", x0); line.setAttribute("y1", y0);
      line.setAttribute("x2", x1); line.setAttribute("y2", y1);
      line.setAttribute("class", kind);
      svg.append(line);
    }
  };
  segments(answer.paths, "path");
  segments(answer.preview, "preview");
  if (answer.revision !== state.pictureRevision && !tool.queue.length) {
    state.pictureRevision = answer.revision;
    $("picture").src = url("/api/frame.png", { frame: state.doc.frame, rev: answer.revision });
    $("overlay").src = url("/api/selection.png", { rev: answer.revision });
  }
  if (!answer.ok) showMessage("the tool answered " + answer.status + " at " + answer.step, true);
  else if (/^down /.test(answer.step)) showMessage("");  // a new gesture: old news goes
  // The zoom tool asks the view to zoom; the eye dropper picks colours.
  if (answer.zoomBy) zoomBy(answer.zoomBy);
  if (answer.cursor !== undefined && answer.cursor !== tool.cursor) {
    tool.cursor = answer.cursor;
    const [hx, hy] = answer.hotSpot;
    $("viewport").style.cursor =
      `url("${url("/api/cursor.png", { id: answer.cursor })}") ${hx} ${hy}, crosshair`;
  }
  $("paint-color").value = answer.paint.slice(0, 7);
  $("alternate-color").value = answer.alternate.slice(0, 7);
  // A finished gesture is a step of the history.
  if (/^up /.test(answer.step)) refreshDocument().catch(() => {});
}

let panning = null;
$("viewport").addEventListener("pointerdown", (e) => {
  if (e.button === 1 || (e.button === 0 && e.altKey && e.shiftKey)) {
    panning = { x: e.clientX - state.pan.x, y: e.clientY - state.pan.y };
    return;
  }
  if ((e.button !== 0 && e.button !== 2) || !state.chosen || state.chosen.kind !== "tool" ||
      !state.doc || !state.doc.width) return;
  e.preventDefault();
  $("viewport").setPointerCapture(e.pointerId);
  tool.down = true;
  tool.right = e.button === 2 ? 1 : 0;
  const p = picturePoint(e);
  toolStep({ kind: "down", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey, alt: +e.altKey, right: tool.right });
});
$("viewport").addEventListener("pointermove", (e) => {
  if (panning) {
    state.pan.x = e.clientX - panning.x;
    state.pan.y = e.clientY - panning.y;
    applyView();
    return;
  }
  if (!state.chosen || state.chosen.kind !== "tool" || !state.doc || !state.doc.width) return;
  if (!tool.down && (state.job || tool.queue.length)) return;  // hovering waits its turn
  const p = picturePoint(e);
  // Without the button down the tool is asked for its cursor.
  toolStep({ kind: "move", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey, alt: +e.altKey,
             right: tool.down ? tool.right : 0 });
});
$("viewport").addEventListener("pointerup", async (e) => {
  if (panning) { panning = null; return; }
  if (!tool.down) return;
  tool.down = false;
  const p = picturePoint(e);
  toolStep({ kind: "up", x: p.x, y: p.y, shift: +e.shiftKey, ctrl: +e.ctrlKey, alt: +e.altKey, right: tool.right });
});
document.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && tool.down) {
    tool.down = false;
    const last = tool.queue.length ? tool.queue[tool.queue.length - 1] : null;
    toolStep({ kind: "cancel", x: last ? last.x : 0, y: last ? last.y : 0, right: tool.right });
  }
  const inField = /input|select|textarea/i.test(e.target.tagName) || e.target === $("page-box");
  if (inField || !e.ctrlKey) return;
  if (e.key === "z") { e.preventDefault(); $("undo").click(); }
  if (e.key === "y") { e.preventDefault(); $("redo").click(); }
});
$("viewport").addEventListener("contextmenu", (e) => e.preventDefault());
$("viewport").addEventListener("wheel", (e) => {
  e.preventDefault();
  zoomBy(e.deltaY < 0 ? 1.25 : 0.8, e.clientX, e.clientY);
}, { passive: false });

// ---- the header ---------------------------------------------------------------------

$("new-picture").onclick = async () => {
  const size = window.prompt("Width x height of the new picture", "320x240");
  if (!size) return;
  const [width, height] = size.split(/[x, ]+/);
  showDocument(await api("POST", "/api/new", { width, height }));
};
$("open-file").onclick = () => startJob("/api/open", { path: $("file-path").value }, "open");
$("save-file").onclick = () => startJob("/api/save", { path: $("file-path").value }, "save");
$("undo").onclick = async () => showDocument(await api("POST", "/api/undo"));
$("redo").onclick = async () => showDocument(await api("POST", "/api/redo"));
$("paint-color").onchange = async () => showDocument(await api("POST", "/api/colors", { paint: $("paint-color").value }));
$("alternate-color").onchange = async () => showDocument(await api("POST", "/api/colors", { alternate: $("alternate-color").value }));
$("zoom-in").onclick = () => zoomBy(2);
$("zoom-out").onclick = () => zoomBy(0.5);
$("zoom-one").onclick = () => { state.zoom = 1; applyView(); };
$("zoom-fit").onclick = () => fitView();

// The whole picture in the view, at most 8 times its size.
function fitView() {
  if (!state.doc || !state.doc.width) return;
  const r = $("viewport").getBoundingClientRect();
  const z = Math.min(8, (r.width - 40) / state.doc.width, (r.height - 40) / state.doc.height);
  state.zoom = z >= 1 ? Math.floor(z) : z;
  state.pan = { x: 20, y: 20 };
  applyView();
}
$("job-cancel").onclick = () => api("POST", "/api/cancel").catch(() => {});
$("frame-add").onclick = () => frameOp("add", {});
$("frame-delete").onclick = () => frameOp("delete", {});
$("frame-duration").onchange = () => frameOp("duration", { ms: $("frame-duration").value });
// A closed tab ends its session; work the server is doing finishes on its own.
window.addEventListener("pagehide", () => {
  if (!state.session) return;
  navigator.sendBeacon("/api/close?" + query({}).toString());
});

async function start() {
  applyView();
  const doc = await api("POST", "/api/session");
  state.session = doc.session;
  showDocument(doc);
  await loadPalette();
  // A file named on the command line is being read.
  const job = (await api("GET", "/api/job")).job;
  if (job && job.state === "running") {
    state.job = job;
    while ((await api("GET", "/api/job")).job.state === "running") {
      await new Promise((r) => setTimeout(r, 120));
    }
    state.job = null;
  }
  await refreshDocument();
}
start();
