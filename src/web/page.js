// The page around the machine: canvas, keys, sound, files, links, what is kept in the
// browser. Appended to emscripten's loader, so it shares its scope (Module, FS, HEAPU8,
// ccall).
(function () {
  'use strict';

  const SCREEN_W = 512, SCREEN_H = 256;
  const VIEW_W = 512, VIEW_H = 384;  // the 4:3 picture the screen is stretched to
  const SAMPLE_RATE = 44100;
  const AUDIO_LEAD = 0.06;   // seconds of sound queued ahead when playback starts again
  const AUDIO_AHEAD = 0.25;  // more than this queued ahead, a block is dropped
  const VK_F1 = 0x70, VK_F5 = 0x74, VK_HOME = 0x24, VK_INSERT = 0x2D, VK_BACK = 0x08;
  const OPENED = 0, UNKNOWN_KIND = 1, NOT_TAPE = 3;
  const LINK_OPEN = 1, LINK_FETCH = 2, LINK_REFUSE = 3;
  const BAD_LINK_TEXT = 0, NOT_TAPE_TEXT = 1;  // web_link_text
  // A fetch given up after this long; Module.zilvartFetchTimeoutMs set before the
  // script loads changes it.
  const FETCH_TIMEOUT_MS = Module.zilvartFetchTimeoutMs || 30000;
  const KEPT_DB = 'zilvart', KEPT_STORE = 'machine', KEPT_KEY = 'last';
  const LINK_SAVE_NAME = 'PROGRAM';
  const SCREEN_TEXT_MS = 700;  // how often the text for screen readers is brought up to date

  const T = {
    error: 'Hiba!',
    loadFailed: 'A megadott file betöltése sikertelen.',
    unknownKind: 'Ismeretlen file típus.',
    saveFailed: 'A kimentés sikertelen.',
    notTypable: (c, n) => 'A gép billentyűzetén nem írható be: „' + c + '” (' + n + '. karakter).',
    otherSite: 'Szalagot csak a lap saját webhelyéről lehet betölteni.',
    fetching: (n, kb) => 'Letöltés: ' + n + (kb ? ' (' + kb + ' kB)' : '') + '…',
    fetchFailed: (n, why) => 'A szalag nem tölthető le: ' + n + ' (' + why + ').',
    fetchTooBig: (mb) => 'A szalag túl nagy: legfeljebb ' + mb + ' MB tölthető le.',
    fetchTimeout: (s) => 'A szalag letöltése ' + s + ' másodperc alatt sem ért véget.',
    noClipboard: 'A vágólap nem olvasható: illessze be Ctrl+V-vel vagy Shift+Insert-tel.',
    noCopy: 'A vágólapra írás nem sikerült.',
    copied: 'A képernyő szövege a vágólapon.',
    ready: 'Kész. Kattintson a képernyőre és gépeljen, vagy nyisson meg egy ZTP, WAV vagy ZVS filet.',
    fromDisk: 'A lapot webszerverről kell megnyitni (például make web-serve): ' +
              'file:// címről a böngésző nem tölti be a WebAssembly programot.',
    aborted: (why) => 'A gép nem indult el: ' + why,
    tapeAttached: (n) => 'ZTP csatolva: ' + n + ' (LOAD, majd RUN)',
    wavAttached: (n) => 'WAV csatolva: ' + n + ' (Play/Record indítja)',
    snapshotLoaded: (n) => 'Pillanatfelvétel betöltve: ' + n,
    recording: 'SAVE: a felvétel a „ZTP mentése” gombbal tölthető le.',
    nothingRecorded: 'Még nincs felvétel: a SAVE parancs készít.',
    playing: 'Magnó: Play/Record be',
    stopped: 'Magnó: Play/Record ki',
    rewound: 'Magnó: visszacsévélve',
    reset: 'Reset',
    cold: 'Hideg Restart',
    ram: (k) => k + ' kb RAM',
    offer: (when) => 'Az előző munka megvan (' + when + ').',
    restored: 'Az előző munka visszaállítva.',
    keepFailed: (why) => 'A gép nem menthető a böngészőbe (' + why + '): a munka a ZVS mentése gombbal tartható meg.',
    linkMaking: 'Hivatkozás: a program mentése (SAVE)…',
    linkReady: 'Ez a cím a memóriában lévő programot tölti be és indítja:',
    linkFromSave: 'Ez a cím a legutóbbi SAVE felvételét tölti be és indítja:',
    linkNone: 'Nincs mit a címbe tenni: a hivatkozáshoz BASIC-nek a parancsára kell várnia, ' +
              'vagy előbb mentsen egy programot SAVE-vel.',
    linkTooLong: (mb) => 'A program túl nagy egy címhez: a böngészők legfeljebb ' + mb +
                         ' MB-os címet nyitnak meg. Töltse le a ZTP filet inkább.',
    linkCopied: 'A cím a vágólapon.',
    recordingsEmpty: 'Még nincs felvétel.',
    replayRecording: 'Visszajátszás felvétele: a gombbal ér véget, majd letölthető.',
    replaySaved: 'A visszajátszás letöltve (zilvart.zrp): Megnyitással lejátszható.',
    replayStarted: (n) => 'Visszajátszás: ' + n,
    replayEnded: 'A visszajátszás véget ért.',
    replayStopped: (why) => 'A visszajátszás megállt: ' + why,
  };

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context2d = canvas.getContext('2d');
  const image = context2d.createImageData(SCREEN_W, SCREEN_H);
  const held = new Set();  // KeyboardEvent.code of the keys down on the machine
  const page = {
    firstFrameMs: null,
    downloads: [],
    messages: [],
    audioBlocks: 0,
    fileCount: 0,
    recordings: [],  // every SAVE: { path, name }
    touched: false,  // the user has worked the machine: there is something to keep
    link: null,      // the last address the link button made
    kept: null,      // when the machine was last kept in the browser
    replaying: false,  // a replay opened is being played
  };

  function status(text) { $('status').textContent = text; }

  function message(text, caption) {
    page.messages.push({ text: text, caption: caption });
    $('message-text').textContent = caption ? caption + ' ' + text : text;
    const d = $('message');
    if (!d.open) d.showModal();
  }
  function error(text) { message(text, T.error); }

  const cString = (ptr) => UTF8ToString(ptr);

  // ---- the picture ----

  Module.zvPresent = function (ptr) {
    image.data.set(HEAPU8.subarray(ptr, ptr + SCREEN_W * SCREEN_H * 4));
    context2d.putImageData(image, 0, 0);
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  };

  // The picture fills the space at 4:3; with whole multiples chosen, the largest whole
  // multiple of 512 x 384 device pixels that fits (smaller where even one does not).
  function fitCanvas() {
    const box = $('screen');
    const dpr = window.devicePixelRatio || 1;
    const w = box.clientWidth * dpr, h = box.clientHeight * dpr;
    const fit = Math.min(w / VIEW_W, h / VIEW_H);
    const k = $('whole').checked && fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = Math.max(1, Math.floor(VIEW_W * k) / dpr) + 'px';
    canvas.style.height = Math.max(1, Math.floor(VIEW_H * k) / dpr) + 'px';
  }

  Module.zvTitle = function (text) { document.title = text; };
  Module.zvMessage = message;
  Module.zvTapeRecording = function (path) {
    page.recordings.push({ path: path, name: null });
    $('save-ztp').disabled = false;
    $('recordings-open').disabled = false;
    status(T.recording);
  };

  // ---- sound: each 882-sample frame is one buffer, played back to back ----

  const audio = { ctx: null, next: 0, sources: new Set(), on: true, paused: false };

  function audioRunning() {
    return audio.ctx !== null && audio.ctx.state === 'running' && audio.on && !audio.paused;
  }
  // Browsers let sound start only from a user's gesture: the context is made at the
  // first one, never before (which would only warn).
  function audioStart() {
    if (audio.ctx === null) {
      const Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      try { audio.ctx = new Ctx({ sampleRate: SAMPLE_RATE }); } catch (e) { audio.ctx = new Ctx(); }
    }
    if (audio.ctx.state === 'suspended' && !audio.paused) audio.ctx.resume().catch(() => {});
  }

  Module.zvAudio = {
    // Without a running context every block counts as played at once.
    now: () => (audioRunning() ? audio.ctx.currentTime : Infinity),
    play: function (ptr, count) {
      page.audioBlocks++;
      if (!audioRunning()) return 0;
      const ctx = audio.ctx, now = ctx.currentTime;
      if (audio.next < now) audio.next = now + AUDIO_LEAD;
      if (audio.next > now + AUDIO_AHEAD + AUDIO_LEAD) return 0;
      const buffer = ctx.createBuffer(1, count, SAMPLE_RATE);
      const out = buffer.getChannelData(0);
      const base = ptr >> 1;
      for (let i = 0; i < count; i++) out[i] = HEAP16[base + i] / 32768;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.onended = () => audio.sources.delete(source);
      source.start(audio.next);
      audio.sources.add(source);
      audio.next += count / SAMPLE_RATE;
      return audio.next;
    },
    stop: function () {
      for (const s of audio.sources) { try { s.stop(); } catch (e) { /* not started */ } }
      audio.sources.clear();
      audio.next = 0;
    },
    pause: function (paused) {
      audio.paused = !!paused;
      if (audio.ctx === null) return;
      (paused ? audio.ctx.suspend() : audio.ctx.resume()).catch(() => {});
    },
  };

  // ---- keys ----

  function placeOf(e) { return ccall('web_key_place', 'number', ['string'], [e.code]); }

  // The machine's ALT is Ctrl; AltGr, which some systems report as Ctrl with Alt,
  // still types its character.
  function keyEvent(e, down) {
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    const ctrl = e.ctrlKey && !e.altKey && !altGr;
    ccall('web_key_event', null, ['string', 'string', 'number', 'number', 'number'],
          [e.key, e.code, ctrl ? 1 : 0, e.repeat ? 1 : 0, down]);
  }

  // Where the browser tells the layout (navigator.keyboard), machine keys that its
  // letters push off their places move to keys the machine has no use for.
  function learnLayout() {
    if (!navigator.keyboard || !navigator.keyboard.getLayoutMap) return;
    navigator.keyboard.getLayoutMap().then((map) => {
      const lines = [];
      map.forEach((key, code) => lines.push(code + '\t' + key));
      ccall('web_use_layout', null, ['string'], [lines.join('\n')]);
    }).catch(() => {});
  }

  function releaseKeys() {
    held.clear();
    _web_release_keys();
    latches.clear();
    showLatches();
  }

  function typeText(text) {
    text = text.replace(/\r\n/g, '\n');
    let n = 0;
    for (const c of text) {
      n++;
      if (!_web_typable(c.codePointAt(0))) { error(T.notTypable(c, n)); return false; }
    }
    // The user's Shift or Ctrl of the paste would shift every typed character.
    releaseKeys();
    page.touched = true;
    ccall('web_type', 'number', ['string'], [text]);
    return true;
  }

  function isPasteKey(e, vk) {
    return (vk === VK_INSERT && e.shiftKey && !e.ctrlKey && !e.altKey) ||
           (e.code === 'KeyV' && e.ctrlKey && !e.shiftKey && !e.altKey);
  }

  // Keys the browser keeps: moving the focus, its full screen and tools, zoom, find,
  // print, reload, and its tabs and windows.
  const BROWSER_CTRL_KEYS = new Set(['f', 'g', 'p', 'r', 't', 'w', 'n', 'l', 'q', '+', '-', '=', '0']);
  function isBrowserKey(e) {
    if (e.key === 'Tab' || e.key === 'F11' || e.key === 'F12' || e.metaKey) return true;
    if (!e.ctrlKey) return false;
    return BROWSER_CTRL_KEYS.has(e.key.toLowerCase()) ||
           ['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0'].includes(e.code);
  }

  function onKeyDown(e) {
    if (e.target === $('soft')) return;  // the soft keyboard's text comes as input
    audioStart();
    if (isBrowserKey(e)) return;
    const place = placeOf(e);
    if (isPasteKey(e, place)) return;  // the browser's paste event follows
    e.preventDefault();
    if (!e.repeat && !e.altKey && place === VK_F1) return command('reset');
    if (!e.repeat && !e.altKey && place === VK_F5) return command('play');
    if (!e.repeat && place === VK_HOME) return command('rewind');
    if (place === VK_F1 || place === VK_F5 || place === VK_HOME) return;
    held.add(e.code);
    page.touched = true;
    keyEvent(e, 1);
  }

  function onKeyUp(e) {
    if (!held.has(e.code)) return;
    e.preventDefault();
    held.delete(e.code);
    keyEvent(e, 0);
  }

  // ---- the machine's keyboard on the page: the picture, and keys to touch ----

  const latches = new Set();  // SH and ALT held for the next key, as codes
  let latchCodes = [];

  function showLatches() {
    for (const b of document.querySelectorAll('#keyboard button[data-latch]'))
      b.setAttribute('aria-pressed', latches.has(Number(b.dataset.vk)) ? 'true' : 'false');
  }

  function buildKeyboard() {
    const box = $('keyboard');
    const WIDTH = 424, TALL = 1.5;  // dialog units across; keys taller than the picture's
    const keys = cString(_web_key_picture()).trim().split('\n').map((line) => {
      const [vk, label, x, y] = line.split('\t');
      return { vk: Number(vk), label: label.replace(/\\n/g, '\n'), x: Number(x), y: Number(y), w: 27 };
    });
    keys.push({ vk: ccall('web_key_named', 'number', ['string'], ['space']), label: 'space', x: 101, y: 95, w: 190 });
    latchCodes = [ccall('web_key_named', 'number', ['string'], ['SH']),
                  ccall('web_key_named', 'number', ['string'], ['ALT'])];
    const pct = (v) => (v * 100 / WIDTH) + '%';
    const height = 117 * TALL;
    box.style.aspectRatio = WIDTH + ' / ' + height;
    for (const k of keys) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = k.label;
      b.setAttribute('aria-label', k.label.split('\n').reverse().join(' ').trim() || 'space');
      b.dataset.vk = k.vk;
      b.style.left = pct(k.x);
      b.style.width = pct(k.w);
      b.style.top = (k.y * TALL * 100 / height) + '%';
      b.style.height = (22 * TALL * 100 / height) + '%';
      b.tabIndex = -1;  // a picture of keys, not 59 stops for the Tab key
      const latch = latchCodes.includes(k.vk) && k.label !== '';
      if (latch) {
        b.dataset.latch = '1';
        b.setAttribute('aria-pressed', 'false');
      }
      b.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        audioStart();
        if (latch) return toggleLatch(k.vk);
        b.classList.add('down');
        b.setPointerCapture(e.pointerId);
        screenKeyDown(k.vk);
      });
      const up = () => {
        if (latch || !b.classList.contains('down')) return;
        b.classList.remove('down');
        screenKeyUp(k.vk);
      };
      // The focus stays where it was: the screen, or the soft keyboard's field.
      b.addEventListener('mousedown', (e) => e.preventDefault());
      b.addEventListener('pointerup', up);
      b.addEventListener('pointercancel', up);
      box.appendChild(b);
    }
  }

  function toggleLatch(vk) {
    if (latches.has(vk)) {
      latches.delete(vk);
      _web_key(vk, 0);
    } else {
      latches.add(vk);
      _web_key(vk, 1);
    }
    showLatches();
  }

  function screenKeyDown(vk) {
    page.touched = true;
    _web_key(vk, 1);
  }
  // The latched shifts go up after the key, each once the ROM has seen it with them.
  function screenKeyUp(vk) {
    _web_key(vk, 0);
    for (const l of latches) _web_key(l, 0);
    latches.clear();
    showLatches();
  }

  function showKeyboard(on) {
    $('keyboard').classList.toggle('shown', on);
    $('keys').setAttribute('aria-pressed', on ? 'true' : 'false');
    fitCanvas();
  }

  // The phone's or tablet's own keyboard: a text field that takes its typing and hands
  // it to the typing engine.
  function wireSoftKeyboard() {
    const soft = $('soft');
    soft.addEventListener('beforeinput', (e) => {
      if (e.inputType === 'deleteContentBackward') {
        e.preventDefault();
        tapKey(VK_BACK);
      } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
        e.preventDefault();
        typeText('\n');
      }
    });
    const take = () => {
      const text = soft.value;
      soft.value = '';
      if (text) typeText(text);
    };
    soft.addEventListener('input', (e) => { if (!e.isComposing) take(); });
    soft.addEventListener('compositionend', take);
    $('soft-open').onclick = () => {
      audioStart();
      soft.focus({ preventScroll: true });
    };
  }

  function tapKey(vk) {
    _web_key(vk, 1);
    _web_key(vk, 0);
  }

  // ---- files ----

  function extensionOf(name) {
    const m = /\.[^./\\]*$/.exec(name);
    return m ? m[0].toLowerCase() : '';
  }

  // Opens the bytes as a file of that name (its extension says how; `shown` is the name
  // the status line gives); false when nothing was opened.
  function openBytes(name, bytes, shown) {
    const path = '/be-' + (++page.fileCount) + extensionOf(name);
    FS.writeFile(path, bytes);
    const result = ccall('web_open', 'number', ['string'], [path]);
    // An attached tape keeps its file open; the name can go.
    FS.unlink(path);
    if (result === UNKNOWN_KIND) { error(T.unknownKind); return false; }
    if (result === NOT_TAPE) { error(cString(_web_link_text(NOT_TAPE_TEXT))); return false; }
    if (result !== OPENED) {
      const ext = extensionOf(name);
      const why = ext === '.wav' ? cString(_web_wav_failure()) : ext === '.zrp' ? cString(_web_replay_problem()) : '';
      error(why ? T.loadFailed + ' (' + why + ')' : T.loadFailed);
      return false;
    }
    page.touched = true;
    const ext = extensionOf(name);
    shown = shown || name;
    page.replaying = ext === '.zrp';
    status(ext === '.ztp' ? T.tapeAttached(shown) : ext === '.wav' ? T.wavAttached(shown)
           : ext === '.zrp' ? T.replayStarted(shown) : T.snapshotLoaded(shown));
    return true;
  }

  async function openFiles(files) {
    for (const f of files) {
      let bytes;
      try { bytes = new Uint8Array(await f.arrayBuffer()); } catch (e) { error(T.loadFailed); continue; }
      openBytes(f.name, bytes);
    }
    screenFocus();
  }

  function download(bytes, name) {
    page.downloads.push({ name: name, size: bytes.length });
    page.lastDownload = bytes;
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function snapshotBytes() {
    const path = '/ki.zvs';
    if (!ccall('web_save_snapshot', 'number', ['string'], [path])) return null;
    const bytes = FS.readFile(path);
    FS.unlink(path);
    return bytes;
  }

  // Felvétel: a replay of what is done from now on, downloaded when the button is pressed again.
  function toggleReplay() {
    const button = $('replay-record');
    const recording = button.getAttribute('aria-pressed') === 'true';
    if (!_web_replay_record(recording ? 0 : 1)) return error(T.saveFailed);
    button.setAttribute('aria-pressed', recording ? 'false' : 'true');
    if (!recording) return status(T.replayRecording);
    const file = cString(_web_replay_file());
    download(FS.readFile(file), 'zilvart.zrp');
    FS.unlink(file);
    status(T.replaySaved);
  }

  // Once a replay has played out: how it ended.
  function replayDone() {
    if (!page.replaying || _web_replay_playing()) return;
    page.replaying = false;
    const why = cString(_web_replay_problem());
    if (why) error(T.replayStopped(why)); else status(T.replayEnded);
  }

  function saveSnapshot() {
    const bytes = snapshotBytes();
    if (!bytes) return error(T.saveFailed);
    download(bytes, 'zilvart.zvs');
  }

  // A recording starts with zeros, the sync byte 0xA5 and the program's name: the
  // download is named after the first program on it.
  function tapeFileName(bytes) {
    let i = 0;
    while (i < bytes.length && bytes[i] === 0) i++;
    let name = '';
    if (bytes[i] === 0xa5) {
      for (i++; i < bytes.length && bytes[i] !== 0 && name.length < 32; i++)
        name += /[A-Za-z0-9_-]/.test(String.fromCharCode(bytes[i])) ? String.fromCharCode(bytes[i]) : '_';
    }
    return (name || 'felvetel') + '.ztp';
  }

  // The bytes of a SAVE, null while it has not been stored (or was refused).
  function recordingBytes(r) {
    try {
      const bytes = FS.readFile(r.path);
      return bytes.length ? bytes : null;
    } catch (e) {
      return null;
    }
  }

  function latestRecording() {
    for (let i = page.recordings.length - 1; i >= 0; i--) {
      const bytes = recordingBytes(page.recordings[i]);
      if (bytes) return bytes;
    }
    return null;
  }

  function saveTape() {
    const bytes = latestRecording();
    if (!bytes) return status(T.nothingRecorded);
    download(bytes, tapeFileName(bytes));
  }

  // Every SAVE since the page opened, each to download.
  function showRecordings() {
    const list = $('recordings-list');
    list.textContent = '';
    page.recordings.forEach((r, i) => {
      const bytes = recordingBytes(r);
      if (!bytes) return;
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = (i + 1) + '. ' + tapeFileName(bytes) + ' (' + bytes.length + ' bájt)';
      b.onclick = () => download(bytes, tapeFileName(bytes));
      li.appendChild(b);
      list.appendChild(li);
    });
    if (!list.children.length) list.textContent = T.recordingsEmpty;
    $('recordings').showModal();
  }

  // ---- a program in the address ----

  function linkString(getter) { return cString(getter()); }

  // `fragmentOnly`: the fragment changed (a #ztp= link followed), not the query.
  async function openFromAddress(fragmentOnly) {
    const query = fragmentOnly === true ? '' : location.search;
    const action = ccall('web_link_parse', 'number', ['string', 'string'], [location.hash, query]);
    if (action === LINK_REFUSE) return error(linkString(_web_link_message));
    if (action === LINK_OPEN) {
      const bytes = HEAPU8.slice(_web_link_bytes(), _web_link_bytes() + _web_link_size());
      return openBytes(linkString(_web_link_name), bytes);
    }
    if (action === LINK_FETCH) return fetchTape(linkString(_web_link_address), linkString(_web_link_name));
  }

  // A file of the page's own site, checked where the fetch finally ended (a redirect
  // must not bring another site's file), bounded in size and in time.
  async function fetchTape(address, name) {
    let url;
    try { url = new URL(address, location.href); } catch (e) { return error(cString(_web_link_text(BAD_LINK_TEXT))); }
    if (url.origin !== location.origin) return error(T.otherSite);
    const most = _web_fetch_most_bytes();
    const controller = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; controller.abort(); }, FETCH_TIMEOUT_MS);
    status(T.fetching(name, 0));
    let bytes;
    try {
      const response = await fetch(url, { mode: 'same-origin', credentials: 'same-origin',
                                          redirect: 'follow', signal: controller.signal });
      if (new URL(response.url).origin !== location.origin) throw new Error('other-site');
      if (!response.ok) throw new Error('HTTP ' + response.status);
      if (Number(response.headers.get('Content-Length')) > most) throw new Error('too-big');
      const parts = [];
      let size = 0;
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > most) { controller.abort(); throw new Error('too-big'); }
        parts.push(value);
        status(T.fetching(name, Math.round(size / 1024)));
      }
      bytes = new Uint8Array(size);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
    } catch (e) {
      clearTimeout(timer);
      if (timedOut) return error(T.fetchTimeout(FETCH_TIMEOUT_MS / 1000));
      if (e.message === 'too-big') return error(T.fetchTooBig(Math.round(most / 1048576)));
      // A redirect to another site ends the same-origin fetch with a type error.
      if (e.message === 'other-site' || e.name === 'TypeError') return error(T.otherSite + ' (' + name + ')');
      return error(T.fetchFailed(name, e.message));
    }
    clearTimeout(timer);
    openBytes(ccall('web_link_open_as', 'string', ['string'], [address]), bytes, name);
  }

  function base64Url(bytes) {
    let raw = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      raw += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(raw).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // A zlib stream: deflate with its check sum, so that a link damaged on its way is
  // refused rather than loaded wrong.
  async function deflated(bytes) {
    if (typeof CompressionStream === 'undefined') return null;
    try {
      const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      return null;
    }
  }

  // A tape image as the shortest #ztp= address: without its leader, compressed where
  // that is shorter.
  async function linkFor(tape) {
    let lead = 0;
    while (lead < tape.length && tape[lead] === 0) lead++;
    const bare = tape.subarray(lead);
    let text = base64Url(bare);
    const packed = await deflated(bare);
    if (packed) {
      const z = 'z.' + base64Url(packed);
      if (z.length < text.length) text = z;
    }
    return location.origin + location.pathname + '#ztp=' + text;
  }

  const until = (test, ms) => new Promise((resolve) => {
    const end = performance.now() + ms;
    (function poll() {
      if (test()) return resolve(true);
      if (performance.now() > end) return resolve(false);
      setTimeout(poll, 50);
    })();
  });

  // At BASIC's prompt the program in memory is saved (the machine's own SAVE) and put
  // in the address; otherwise the latest SAVE is.
  async function makeLink() {
    let tape = null, words = T.linkReady;
    if (_web_at_prompt() && !_web_typing_busy()) {
      status(T.linkMaking);
      const before = page.recordings.length;
      typeText('SAVE "' + LINK_SAVE_NAME + '"\n');
      const saved = await until(() => page.recordings.length > before && !_web_typing_busy() &&
                                      _web_at_prompt(), 20000);
      if (saved) tape = recordingBytes(page.recordings[page.recordings.length - 1]);
    }
    if (!tape) {
      tape = latestRecording();
      words = T.linkFromSave;
    }
    if (!tape) return error(T.linkNone);
    const address = await linkFor(tape);
    if (address.length > _web_link_most_chars()) return error(T.linkTooLong(2));
    page.link = address;
    // In the address bar too, without opening it again.
    history.replaceState(null, '', address);
    $('link-text').textContent = words;
    $('link-address').value = address;
    status(words + ' ' + address.length + ' karakter.');
    $('link-dialog').showModal();
  }

  // ---- the machine kept in the browser ----

  function keptDb() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) return reject(new Error('no IndexedDB'));
      const open = indexedDB.open(KEPT_DB, 1);
      open.onupgradeneeded = () => open.result.createObjectStore(KEPT_STORE);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }

  async function keptDo(mode, work) {
    const db = await keptDb();
    try {
      return await new Promise((resolve, reject) => {
        const tx = db.transaction(KEPT_STORE, mode);
        const store = tx.objectStore(KEPT_STORE);
        const request = work(store);
        tx.oncomplete = () => resolve(request ? request.result : undefined);
        tx.onerror = tx.onabort = () => reject(tx.error);
      });
    } finally {
      db.close();
    }
  }

  let keptAtFrame = -1;
  let keptFailure = null;
  // The machine and every SAVE, when the page is hidden or closed. A machine nobody
  // has used since the page opened is not kept: it would only push out the one kept
  // before, still on offer.
  function keepMachine() {
    if (!runtimeReady || !page.touched || _web_frames() === keptAtFrame) return;
    const snapshot = snapshotBytes();
    if (!snapshot) return;
    keptAtFrame = _web_frames();
    const recordings = [];
    for (const r of page.recordings) {
      const bytes = recordingBytes(r);
      if (bytes) recordings.push(bytes);
    }
    const record = { when: Date.now(), ram: _web_ram(), snapshot: snapshot, recordings: recordings };
    // Nobody sees a hidden page: a failure is told when it is shown again.
    keptDo('readwrite', (store) => store.put(record, KEPT_KEY))
      .then(() => { page.kept = record.when; keptFailure = null; })
      .catch((e) => { keptFailure = e && e.message ? e.message : String(e); });
  }

  async function offerKept() {
    let record;
    try { record = await keptDo('readonly', (store) => store.get(KEPT_KEY)); } catch (e) { return; }
    if (!record || !record.snapshot) return;
    $('offer-text').textContent = T.offer(new Date(record.when).toLocaleString('hu-HU'));
    $('offer').classList.add('shown');
    const done = (restore) => {
      $('offer').classList.remove('shown');
      if (restore) restoreKept(record);
      else keptDo('readwrite', (store) => store.delete(KEPT_KEY)).catch(() => {});
      screenFocus();
    };
    $('offer-yes').onclick = () => done(true);
    $('offer-no').onclick = () => done(false);
  }

  function restoreKept(record) {
    setRam(record.ram === 16 ? 16 : 64);
    for (const bytes of record.recordings || []) {
      const path = '/felvetel-megmaradt-' + (++page.fileCount) + '.ztp';
      FS.writeFile(path, bytes);
      page.recordings.push({ path: path, name: null });
    }
    if (page.recordings.length) {
      $('save-ztp').disabled = false;
      $('recordings-open').disabled = false;
    }
    if (openBytes('megmaradt.zvs', record.snapshot)) status(T.restored);
  }

  // ---- text for screen readers ----

  let shownText = '';
  // The whole screen as text beside the canvas, and its new lines read out.
  function updateScreenText() {
    const text = cString(_web_screen_text());
    if (text === shownText) return;
    const before = shownText.split('\n'), now = text.split('\n');
    shownText = text;
    $('screen-text').textContent = text;
    // Lines scrolled up count as old: the new ones are those after the longest run of
    // the old screen's last lines found again.
    let from = 0;
    for (let k = 0; k < before.length; k++) {
      const tail = before.slice(k).join('\n');
      if (tail.trim() !== '' && now.slice(0, before.length - k).join('\n') === tail) { from = before.length - k; break; }
    }
    if (from === 0) {
      while (from < now.length && now[from] === before[from]) from++;
    }
    const news = now.slice(from).filter((l) => l.trim() !== '').slice(-8).join('\n');
    if (news) $('screen-news').textContent = news;
  }

  // ---- commands ----

  function setRam(k) {
    _web_set_ram(k);
    for (const r of document.querySelectorAll('input[name=ram]')) r.checked = Number(r.value) === k;
    status(T.ram(k));
  }

  function command(what) {
    switch (what) {
      case 'reset': _web_reset(); status(T.reset); break;
      case 'cold': _web_cold_start(); status(T.cold); break;
      case 'play': status(_web_play_record() ? T.playing : T.stopped); break;
      case 'rewind': _web_rewind(); status(T.rewound); break;
    }
  }

  function screenFocus() { $('screen').focus({ preventScroll: true }); }

  function toggleFullScreen() {
    if (document.fullscreenElement) return document.exitFullscreen().catch(() => {});
    $('machine').requestFullscreen({ navigationUI: 'hide' }).then(screenFocus).catch(() => {});
  }

  async function copyScreenText() {
    try {
      await navigator.clipboard.writeText(cString(_web_screen_text()));
      status(T.copied);
    } catch (e) {
      error(T.noCopy);
    }
  }

  function wire() {
    const screen = $('screen');
    // Keys reach the machine only while its screen has the focus.
    screen.addEventListener('keydown', onKeyDown);
    screen.addEventListener('keyup', onKeyUp);
    screen.addEventListener('focusout', releaseKeys);
    screen.addEventListener('pointerdown', () => screenFocus());
    window.addEventListener('blur', releaseKeys);
    window.addEventListener('focus', learnLayout);
    screen.addEventListener('paste', (e) => {
      e.preventDefault();
      typeText((e.clipboardData || window.clipboardData).getData('text'));
    });
    document.addEventListener('visibilitychange', () => {
      releaseKeys();
      if (document.hidden) keepMachine();
      else if (keptFailure) status(T.keepFailed(keptFailure));
      _web_set_active(document.hidden ? 0 : 1);
    });
    window.addEventListener('pagehide', keepMachine);
    // Sound may start with any gesture; on a touch screen the tap's end is one.
    for (const ev of ['pointerup', 'touchend', 'click', 'keydown'])
      document.addEventListener(ev, audioStart, { capture: true, passive: true });
    new ResizeObserver(fitCanvas).observe(screen);
    window.addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', () => {
      $('full').setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
      fitCanvas();
    });
    window.addEventListener('hashchange', () => openFromAddress(true));

    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', (e) => {
      e.preventDefault();
      document.body.classList.remove('dragging');
      if (e.dataTransfer && e.dataTransfer.files.length) openFiles(Array.from(e.dataTransfer.files));
    });

    const file = $('file');
    $('open').onclick = () => file.click();
    file.onchange = () => {
      const files = Array.from(file.files);
      file.value = '';
      openFiles(files);
    };
    $('save-zvs').onclick = saveSnapshot;
    $('replay-record').onclick = toggleReplay;
    $('save-ztp').onclick = saveTape;
    $('recordings-open').onclick = showRecordings;
    $('link').onclick = makeLink;
    $('link-copy').onclick = async () => {
      try {
        await navigator.clipboard.writeText($('link-address').value);
        status(T.linkCopied);
      } catch (e) {
        $('link-address').select();
      }
    };
    $('paste').onclick = async () => {
      let text;
      try { text = await navigator.clipboard.readText(); } catch (e) { return error(T.noClipboard); }
      typeText(text);
    };
    $('copy').onclick = copyScreenText;
    $('play').onclick = () => command('play');
    $('rewind').onclick = () => command('rewind');
    $('reset').onclick = () => command('reset');
    $('cold').onclick = () => command('cold');
    for (const r of document.querySelectorAll('input[name=ram]')) r.onchange = () => setRam(Number(r.value));
    $('sound').onchange = () => {
      audio.on = $('sound').checked;
      _web_sound(audio.on ? 1 : 0);
      if (!audio.on) Module.zvAudio.stop();
    };
    $('whole').onchange = fitCanvas;
    $('fast').onchange = () => _web_fast_load($('fast').checked ? 1 : 0);
    $('by-place').onchange = () => {
      held.clear();
      _web_key_mode($('by-place').checked ? 1 : 0);
    };
    $('keys').onclick = () => showKeyboard(!$('keyboard').classList.contains('shown'));
    if (document.fullscreenEnabled) $('full').onclick = toggleFullScreen;
    else $('full').hidden = true;
    $('full').setAttribute('aria-pressed', 'false');
    for (const d of ['message', 'recordings', 'link-dialog']) $(d).addEventListener('close', screenFocus);
    // After a click on a button the keys belong to the machine again; a button worked
    // from the keyboard keeps the focus, so that the toolbar can be used without a mouse.
    $('bar').addEventListener('click', (e) => {
      if (e.detail > 0 && e.target.closest('button')) setTimeout(screenFocus);
    });
    wireSoftKeyboard();
  }

  function frameLoop() {
    _web_animation_frame();
    replayDone();
    requestAnimationFrame(frameLoop);
  }

  let runtimeReady = false;
  function start() {
    runtimeReady = true;
    buildKeyboard();
    wire();
    fitCanvas();
    _web_start();
    learnLayout();
    status(T.ready);
    screenFocus();
    requestAnimationFrame(frameLoop);
    setInterval(updateScreenText, SCREEN_TEXT_MS);
    offerKept();
    openFromAddress();
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol))
      navigator.serviceWorker.register('sw.js').catch(() => {});
    // Touch screens get the machine's keyboard at once.
    if (window.matchMedia && matchMedia('(pointer: coarse)').matches) showKeyboard(true);
  }

  Module.onAbort = function (what) {
    status(location.protocol === 'file:' ? T.fromDisk : T.aborted(String(what)));
  };

  // For the page's own test and anyone curious in the console.
  window.zilvart = {
    frames: () => _web_frames(),
    screenText: () => cString(_web_screen_text()),
    atPrompt: () => !!_web_at_prompt(),
    typingBusy: () => !!_web_typing_busy(),
    fast: () => !!_web_fast(),
    setActive: (on) => _web_set_active(on ? 1 : 0),
    type: typeText,
    keep: keepMachine,
    audioState: () => (audio.ctx ? audio.ctx.state : 'none'),
    page: page,
  };

  if (runtimeInitialized) start(); else Module.onRuntimeInitialized = start;
})();
