// The page around the machine: canvas, keys, sound, files, links. Appended to
// emscripten's loader, so it shares its scope (Module, FS, HEAPU8, ccall).
(function () {
  'use strict';

  const SCREEN_W = 512, SCREEN_H = 256;
  const VIEW_W = 512, VIEW_H = 384;  // the 4:3 picture the screen is stretched to
  const SAMPLE_RATE = 44100;
  const AUDIO_LEAD = 0.06;   // seconds of sound queued ahead when playback starts again
  const AUDIO_AHEAD = 0.25;  // more than this queued ahead, a block is dropped
  const VK_F1 = 0x70, VK_F5 = 0x74, VK_HOME = 0x24, VK_INSERT = 0x2D;
  const OPENED = 0, UNKNOWN_KIND = 1;

  const T = {
    error: 'Hiba!',
    loadFailed: 'A megadott file betöltése sikertelen.',
    unknownKind: 'Ismeretlen file típus.',
    saveFailed: 'A kimentés sikertelen.',
    notTypable: (c, n) => 'A gép billentyűzetén nem írható be: „' + c + '” (' + n + '. karakter).',
    otherSite: 'Szalagot csak a lap saját webhelyéről lehet betölteni.',
    badLink: 'A címben megadott program hibás.',
    noClipboard: 'A vágólap nem olvasható: illessze be Ctrl+V-vel vagy Shift+Insert-tel.',
    ready: 'Kész. Gépeljen, vagy nyisson meg egy ZTP, WAV vagy ZVS filet.',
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
  };

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context2d = canvas.getContext('2d');
  const image = context2d.createImageData(SCREEN_W, SCREEN_H);
  const held = new Map();  // KeyboardEvent.code -> the code it pressed
  const page = {
    firstFrameMs: null,
    downloads: [],
    messages: [],
    audioBlocks: 0,
    fileCount: 0,
  };

  function status(text) { $('status').textContent = text; }

  function message(text, caption) {
    page.messages.push({ text: text, caption: caption });
    $('message-text').textContent = caption ? caption + ' ' + text : text;
    const d = $('message');
    if (!d.open) d.showModal();
  }
  function error(text) { message(text, T.error); }

  // ---- the picture ----

  Module.zvPresent = function (ptr) {
    image.data.set(HEAPU8.subarray(ptr, ptr + SCREEN_W * SCREEN_H * 4));
    context2d.putImageData(image, 0, 0);
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  };

  // The largest whole multiple of 512 x 384 device pixels that fits, black around it.
  function fitCanvas() {
    const box = $('screen');
    const dpr = window.devicePixelRatio || 1;
    const w = box.clientWidth * dpr, h = box.clientHeight * dpr;
    let k = Math.floor(Math.min(w / VIEW_W, h / VIEW_H));
    if (k < 1) k = Math.min(w / VIEW_W, h / VIEW_H);
    canvas.style.width = (VIEW_W * k / dpr) + 'px';
    canvas.style.height = (VIEW_H * k / dpr) + 'px';
  }

  Module.zvTitle = function (text) { document.title = text; };
  Module.zvMessage = message;
  Module.zvTapeRecording = function () {
    $('save-ztp').disabled = false;
    status(T.recording);
  };

  // ---- sound: each 882-sample frame is one buffer, played back to back ----

  const audio = { ctx: null, next: 0, sources: new Set(), on: true, paused: false };

  function audioRunning() {
    return audio.ctx !== null && audio.ctx.state === 'running' && audio.on && !audio.paused;
  }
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

  function vkOf(e) { return ccall('web_vk', 'number', ['string', 'string'], [e.key, e.code]); }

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
    ccall('web_type', 'number', ['string'], [text]);
    return true;
  }

  function isPasteKey(e, vk) {
    return (vk === VK_INSERT && e.shiftKey && !e.ctrlKey && !e.altKey) ||
           (e.code === 'KeyV' && e.ctrlKey && !e.shiftKey && !e.altKey);
  }

  function onKeyDown(e) {
    if ($('message').open) return;
    audioStart();
    const vk = vkOf(e);
    if (isPasteKey(e, vk)) return;  // the browser's paste event follows
    if (e.key === 'F11' || e.key === 'F12') return;
    e.preventDefault();
    if (e.repeat || held.has(e.code)) return;
    if (!e.altKey && vk === VK_F1) return command('reset');
    if (!e.altKey && vk === VK_F5) return command('play');
    if (vk === VK_HOME) return command('rewind');
    if (vk === 0) return;
    held.set(e.code, vk);
    _web_key(vk, 1);
  }

  function onKeyUp(e) {
    if (!held.has(e.code)) return;
    e.preventDefault();
    _web_key(held.get(e.code), 0);
    held.delete(e.code);
  }

  // ---- files ----

  function extensionOf(name) {
    const m = /\.[^./\\]*$/.exec(name);
    return m ? m[0].toLowerCase() : '';
  }

  // Opens the bytes as a file of that name; false when nothing was opened.
  function openBytes(name, bytes) {
    const path = '/be-' + (++page.fileCount) + extensionOf(name);
    FS.writeFile(path, bytes);
    const result = ccall('web_open', 'number', ['string'], [path]);
    // An attached tape keeps its file open; the name can go.
    FS.unlink(path);
    if (result === UNKNOWN_KIND) { error(T.unknownKind); return false; }
    if (result !== OPENED) { error(T.loadFailed); return false; }
    const ext = extensionOf(name);
    status(ext === '.ztp' ? T.tapeAttached(name) : ext === '.wav' ? T.wavAttached(name)
                                                 : T.snapshotLoaded(name));
    return true;
  }

  async function openFiles(files) {
    for (const f of files) {
      let bytes;
      try { bytes = new Uint8Array(await f.arrayBuffer()); } catch (e) { error(T.loadFailed); continue; }
      openBytes(f.name, bytes);
    }
    canvasFocus();
  }

  function download(bytes, name) {
    page.downloads.push({ name: name, size: bytes.length });
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function saveSnapshot() {
    const path = '/ki.zvs';
    if (!ccall('web_save_snapshot', 'number', ['string'], [path])) return error(T.saveFailed);
    const bytes = FS.readFile(path);
    FS.unlink(path);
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

  function saveTape() {
    const path = UTF8ToString(_web_recording());
    let bytes = null;
    try { bytes = path ? FS.readFile(path) : null; } catch (e) { bytes = null; }
    if (!bytes || bytes.length === 0) return status(T.nothingRecorded);
    download(bytes, tapeFileName(bytes));
  }

  // ---- a program in the address ----

  function base64Bytes(text) {
    let s = decodeURIComponent(text).replace(/-/g, '+').replace(/_/g, '/').replace(/\s/g, '');
    while (s.length % 4) s += '=';
    const raw = atob(s);  // throws on anything but base64
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  async function openFromAddress() {
    const hash = /^#ztp=(.*)$/.exec(location.hash);
    if (hash) {
      let bytes = null;
      try { bytes = base64Bytes(hash[1]); } catch (e) { bytes = null; }
      if (!bytes || bytes.length === 0) return error(T.badLink);
      return openBytes('link.ztp', bytes);
    }
    const tape = new URLSearchParams(location.search).get('tape');
    if (tape === null) return;
    let url;
    try { url = new URL(tape, location.href); } catch (e) { return error(T.badLink); }
    if (url.origin !== location.origin) return error(T.otherSite);
    let bytes;
    try {
      const response = await fetch(url, { credentials: 'same-origin' });
      if (!response.ok) throw new Error(response.status);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      return error(T.loadFailed);
    }
    const name = url.pathname.split('/').pop() || 'link.ztp';
    openBytes(['.wav', '.zvs'].includes(extensionOf(name)) ? name : name + '.ztp', bytes);
  }

  // ---- commands ----

  function command(what) {
    switch (what) {
      case 'reset': _web_reset(); status(T.reset); break;
      case 'cold': _web_cold_start(); status(T.cold); break;
      case 'play': status(_web_play_record() ? T.playing : T.stopped); break;
      case 'rewind': _web_rewind(); status(T.rewound); break;
    }
  }

  function canvasFocus() { $('screen').focus({ preventScroll: true }); }

  function wire() {
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', releaseKeys);
    window.addEventListener('focus', learnLayout);
    document.addEventListener('paste', (e) => {
      if ($('message').open) return;
      e.preventDefault();
      typeText((e.clipboardData || window.clipboardData).getData('text'));
    });
    document.addEventListener('visibilitychange', () => {
      releaseKeys();
      _web_set_active(document.hidden ? 0 : 1);
    });
    document.addEventListener('pointerdown', audioStart);
    window.addEventListener('resize', fitCanvas);
    window.addEventListener('hashchange', openFromAddress);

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
    $('save-ztp').onclick = saveTape;
    $('paste').onclick = async () => {
      let text;
      try { text = await navigator.clipboard.readText(); } catch (e) { return error(T.noClipboard); }
      typeText(text);
    };
    $('play').onclick = () => command('play');
    $('rewind').onclick = () => command('rewind');
    $('reset').onclick = () => command('reset');
    $('cold').onclick = () => command('cold');
    for (const r of document.querySelectorAll('input[name=ram]')) {
      r.onchange = () => {
        _web_set_ram(Number(r.value));
        status(T.ram(r.value));
      };
    }
    $('sound').onchange = () => {
      audio.on = $('sound').checked;
      _web_sound(audio.on ? 1 : 0);
      if (!audio.on) Module.zvAudio.stop();
    };
    $('message').addEventListener('close', canvasFocus);
    // Keys belong to the machine again after a button: Space or Enter would press it.
    $('bar').addEventListener('click', () => setTimeout(canvasFocus));
  }

  function frameLoop() {
    _web_animation_frame();
    requestAnimationFrame(frameLoop);
  }

  function start() {
    wire();
    fitCanvas();
    _web_start();
    learnLayout();
    audioStart();
    status(T.ready);
    canvasFocus();
    requestAnimationFrame(frameLoop);
    openFromAddress();
  }

  // For the page's own test and anyone curious in the console.
  window.zilvart = {
    frames: () => _web_frames(),
    screenText: () => UTF8ToString(_web_screen_text()),
    atPrompt: () => !!_web_at_prompt(),
    typingBusy: () => !!_web_typing_busy(),
    setActive: (on) => _web_set_active(on ? 1 : 0),
    type: typeText,
    page: page,
  };

  if (runtimeInitialized) start(); else Module.onRuntimeInitialized = start;
})();
