// The web page in headless Chromium, driven over the DevTools protocol on a pipe: it
// boots to the same picture as the headless machine, takes typed keys and pasted text,
// opens a tape image from the file input and runs a program handed over in its address;
// as a phone it types through its on-screen keyboard; its toolbar works from the
// keyboard; it keeps the machine over a reload and opens offline once visited.
// Prints the page's figures (bytes transferred, time to the first frame on a slow
// network, CPU time, paste speed).
//
// usage: node page_test.mjs SITE_DIR ZILVART_RUN
// Exit status 0 passed, 1 failed, 77 skipped (no page built, no browser).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const SKIP = 77;
const FPS = 50;
const BOOT_FRAMES = 50;  // zilvart-run boots this many frames before its options
const [site, zilvartRun] = process.argv.slice(2).map((a) => path.resolve(a));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zilvart-web-'));
let browser = null;
let failures = 0;

// The browser is asked to close, so that its helper processes leave the profile alone.
async function finish(status, cdp = null) {
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    const gone = new Promise((resolve) => browser.once('exit', resolve));
    if (cdp) cdp.send('Browser.close').catch(() => {});
    const timer = setTimeout(() => browser.kill('SIGKILL'), cdp ? 5000 : 0);
    await gone;
    clearTimeout(timer);
  }
  try {
    fs.rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) {
    console.log('# left behind: ' + work);
  }
  process.exit(status);
}
async function skip(why) {
  console.log('SKIPPED: ' + why);
  await finish(SKIP);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the machine without a browser ----

function run(args) {
  const r = spawnSync(zilvartRun, args, { cwd: work, encoding: 'utf8' });
  if (r.status !== 0) throw new Error('zilvart-run ' + args.join(' ') + ': ' + r.stderr);
  return r.stdout;
}

function tapeWith(name, line) {
  run(['--type', line + '\\n', '--save-ztp', name, '--type', 'SAVE "P"\\n', '--frames', '20']);
  return path.join(work, name);
}

// The frame buffer of a screenshot: 64 bytes a row, top row first, set bit white.
function screenshotBits(file) {
  const b = fs.readFileSync(file);
  const offset = b.readUInt32LE(10), height = b.readInt32LE(22);
  const white = b[54 + 4] > 127 ? 1 : 0;  // palette entry 1
  const out = Buffer.alloc(64 * 256);
  for (let row = 0; row < 256; row++) {
    const from = offset + 64 * (height > 0 ? 255 - row : row);
    for (let i = 0; i < 64; i++) out[row * 64 + i] = white ? b[from + i] : ~b[from + i] & 0xff;
  }
  return out;
}

// ---- a static server on loopback ----

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const hanging = new Set();  // answers that never end, closed at the end
// Beside the site and the tapes: /redirect/NAME sends the browser to another origin's
// tapes/NAME, /slow/NAME starts an answer and never ends it, /huge/NAME announces 100 MB.
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const port = server.address().port;
    if (name.startsWith('redirect/')) {
      res.writeHead(302, { Location: `http://localhost:${port}/tapes/` + name.slice(9) });
      res.end();
      return;
    }
    if (name.startsWith('slow/') || name.startsWith('huge/')) {
      const headers = { 'Content-Type': 'application/octet-stream' };
      if (name.startsWith('huge/')) headers['Content-Length'] = String(100 * 1024 * 1024);
      res.writeHead(200, headers);
      res.write(Buffer.alloc(3000));
      hanging.add(res);
      req.on('close', () => hanging.delete(res));
      return;
    }
    const file = name.startsWith('tapes/') ? path.join(work, name.slice(6)) : path.join(site, name);
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The server `make web-serve` runs, on a port of its own: a second origin, whose
// service worker and storage start empty.
async function serveSite() {
  const script = path.join(path.dirname(new URL(import.meta.url).pathname), '../../src/web/serve.py');
  const child = spawn('python3', [script, site, '0'], { stdio: ['ignore', 'pipe', 'ignore'],
                                                         env: { ...process.env, ZILVART_SERVE_QUIET: '1' } });
  const address = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) resolve(out.trim()); });
    child.once('exit', () => resolve(null));
  });
  if (!address) throw new Error('src/web/serve.py did not start');
  return { child, base: address };
}

// ---- the browser ----

function findChromium() {
  for (const name of [process.env.CHROMIUM, 'chromium', 'chromium-browser', 'google-chrome']) {
    if (!name) continue;
    const r = spawnSync('sh', ['-c', 'command -v "$0"', name], { encoding: 'utf8' });
    if (r.status === 0) return r.stdout.trim();
  }
  return null;
}

class Cdp {
  constructor(child) {
    this.next = 1;
    this.pending = new Map();
    this.buffer = '';
    this.listeners = new Map();  // event name -> functions
    this.out = child.stdio[3];
    child.stdio[4].on('data', (chunk) => {
      this.buffer += chunk.toString('utf8');
      let end;
      while ((end = this.buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        if (msg.method) for (const f of this.listeners.get(msg.method) || []) f(msg.params, msg.sessionId);
        const p = msg.id && this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        msg.error ? p.reject(new Error(p.method + ': ' + msg.error.message)) : p.resolve(msg.result);
      }
    });
  }
  on(method, f) {
    if (!this.listeners.has(method)) this.listeners.set(method, []);
    this.listeners.get(method).push(f);
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
}

async function startBrowser(exe) {
  // Chromium's sandbox cannot run as root; everyone else keeps it.
  const sandbox = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = spawn(exe, [
    '--headless=new', ...sandbox, '--disable-gpu', '--remote-debugging-pipe',
    '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--autoplay-policy=no-user-gesture-required', '--mute-audio',
    '--user-data-dir=' + path.join(work, 'profile'), 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  // A browser that cannot start ends at once or never answers.
  const ended = new Promise((resolve) => { browser.once('exit', () => resolve(null)); browser.once('error', () => resolve(null)); });
  browser.stdio[3].on('error', () => {});
  const cdp = new Cdp(browser);
  const version = await Promise.race([cdp.send('Browser.getVersion'), ended, sleep(20000).then(() => null)]);
  return version ? cdp : null;
}

// ---- the page ----

class Page {
  constructor(cdp, session) { this.cdp = cdp; this.session = session; }
  send(method, params) { return this.cdp.send(method, params, this.session); }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(expression + ': ' + r.exceptionDetails.text);
    return r.result.value;
  }
  async waitFor(expression, what, ms = 20000) {
    const until = Date.now() + ms;
    for (;;) {
      const v = await this.eval(expression).catch(() => false);
      if (v) return v;
      if (Date.now() > until) throw new Error('timed out waiting for ' + what);
      await sleep(40);
    }
  }
  async open(url) {
    await this.send('Page.navigate', { url: 'about:blank' });
    await this.send('Page.navigate', { url });
    await this.waitFor("typeof zilvart === 'object' && zilvart.frames() > 0", 'the machine to start');
  }
  lines() { return this.eval('zilvart.screenText()').then((t) => t.split('\n')); }
  async waitForLine(line, what) {
    const l = JSON.stringify(line);
    await this.waitFor(`zilvart.screenText().split('\\n').includes(${l})`, what);
  }
  async frames() { return this.eval('zilvart.frames()'); }
  async waitFrames(n) {
    const target = (await this.frames()) + n;
    await this.waitFor(`zilvart.frames() >= ${target}`, n + ' frames');
  }
  // A key held until the screen changes (the ROM has taken it), then let go.
  async key(key, code, modifiers = 0) {
    const before = await this.eval('zilvart.screenText()');
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, modifiers });
    await this.waitFor(`zilvart.screenText() !== ${JSON.stringify(before)}`, 'key ' + key, 5000);
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
    await this.waitFrames(4);
  }
  // Down and up at once, as a quick typist's tap: the page holds it until the ROM has it.
  async tap(key, code, modifiers = 0) {
    const before = await this.eval('zilvart.screenText()');
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, modifiers });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
    await this.waitFor(`zilvart.screenText() !== ${JSON.stringify(before)}`, 'tap ' + key, 5000);
    await this.waitFrames(4);
  }
  messages() { return this.eval('zilvart.page.messages.map((m) => m.text)'); }
  async waitForMessage(part, what, ms = 20000) {
    await this.waitFor(`zilvart.page.messages.some((m) => m.text.includes(${JSON.stringify(part)}))`, what, ms);
    await this.eval("document.querySelectorAll('dialog[open]').forEach((d) => d.close())");
  }
  async centre(selector) {
    const r = await this.eval(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
    return r;
  }
  // A real click: the page sees a user's gesture.
  async click(selector) {
    const { x, y } = await this.centre(selector);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }
  async touch(selector) {
    const { x, y } = await this.centre(selector);
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  // A key as the browser's own handling sees it (focus moves, buttons press).
  async browserKey(key, code, vk, modifiers = 0, text = undefined) {
    await this.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key, code,
      windowsVirtualKeyCode: vk, modifiers, text });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers });
  }
  focused() { return this.eval("document.activeElement ? document.activeElement.id || document.activeElement.textContent : ''"); }
  async visibility(hidden) {
    await this.eval(`(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
      document.dispatchEvent(new Event('visibilitychange'));
    })()`);
  }
}

async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok - ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failures++;
    console.log(`not ok - ${name}: ${e.message}`);
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }

// ---- the cases ----

async function bootPicture(page, base) {
  await page.open(base + 'index.html');
  await page.waitFor(`zilvart.atPrompt() && zilvart.frames() >= ${BOOT_FRAMES + 10}`, "BASIC's prompt");
  await page.eval('zilvart.setActive(false)');
  const frames = await page.frames();
  const hex = await page.eval(`(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 512, 256).data;
    let s = '';
    for (let i = 0; i < 512 * 256; i += 8) {
      let b = 0;
      for (let k = 0; k < 8; k++) b = (b << 1) | (d[(i + k) * 4] > 127 ? 1 : 0);
      s += b.toString(16).padStart(2, '0');
    }
    return s;
  })()`);
  await page.eval('zilvart.setActive(true)');
  run(['--frames', String(frames - BOOT_FRAMES), '--screenshot', 'boot.bmp']);
  const want = screenshotBits(path.join(work, 'boot.bmp'));
  const got = Buffer.from(hex, 'hex');
  let differ = 0, first = -1;
  for (let i = 0; i < want.length; i++) if (want[i] !== got[i]) { differ++; if (first < 0) first = i; }
  expect(differ === 0, `${differ} bytes of the picture differ from the headless machine after ${frames} frames` +
         ` (first at pixel row ${Math.floor(first / 64)})`);
  const blocks = await page.eval('zilvart.page.audioBlocks');
  expect(blocks >= frames - 1, `${blocks} sound frames for ${frames} frames`);
}

async function typedKeys(page) {
  const shift = 8;  // the protocol's modifier bit
  // Each key types its character (a German layout swaps Y and Z).
  await page.key('p', 'KeyP'); await page.key('r', 'KeyR'); await page.key('i', 'KeyI');
  await page.key('n', 'KeyN'); await page.key('t', 'KeyT'); await page.key(' ', 'Space');
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', modifiers: shift });
  await page.key('"', 'Digit2', shift);
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft' });
  await page.key('z', 'KeyY'); await page.tap('y', 'KeyZ');
  await page.key('4', 'Digit4'); await page.key('2', 'Digit2');
  // A quick Shift+2: its Shift stays down until the 2 has been taken with it.
  const before = await page.eval('zilvart.screenText()');
  for (const [type, key, code, modifiers] of [['rawKeyDown', 'Shift', 'ShiftLeft', shift],
      ['rawKeyDown', '"', 'Digit2', shift], ['keyUp', '"', 'Digit2', shift], ['keyUp', 'Shift', 'ShiftLeft', 0]])
    await page.send('Input.dispatchKeyEvent', { type, key, code, modifiers });
  await page.waitFor(`zilvart.screenText() !== ${JSON.stringify(before)}`, 'the quick Shift+2', 5000);
  await page.waitFrames(4);
  const lines = await page.lines();
  expect(lines.some((l) => l.startsWith('] print "zy42"')), 'the typed line is not on the screen:\n' + lines.join('\n'));
  await page.key('Enter', 'Enter');
  await page.waitForLine('zy42', "the typed command's output");
}

async function pasted(page) {
  const program = '10 FOR I=1 TO 3\r\n20 PRINT I*7\r\n30 NEXT I\r\nRUN\r\n';
  const paste = (text) => page.eval(`(() => {
    const data = new DataTransfer();
    data.setData('text/plain', ${JSON.stringify(text)});
    document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  })()`);
  const started = Date.now();
  await paste(program);
  await page.waitFor('!zilvart.typingBusy()', 'the paste to be typed', 30000);
  await page.waitForLine(' 21', "the pasted program's output");
  const seconds = (Date.now() - started) / 1000;
  expect(!(await page.eval('zilvart.fast()')), 'still at full speed after the paste');
  const lines = await page.lines();
  const at = lines.indexOf(' 7');
  expect(at >= 0 && lines[at + 1] === ' 14' && lines[at + 2] === ' 21', 'the output is not 7, 14, 21');
  // Screen readers hear the new lines.
  await page.waitFor("document.getElementById('screen-news').textContent.includes(' 21')", 'the new lines read out');
  // A longer paste for the figure: 60 lines of a program, at full speed.
  let long = '';
  for (let n = 1; n <= 60; n++) long += `${n * 10} PRINT "SOR ${n}";${n}*${n}\n`;
  const t0 = Date.now(), f0 = await page.frames(), b0 = await page.eval('zilvart.page.audioBlocks');
  await paste('NEW\n' + long + 'RUN\n');
  await page.waitFor('!zilvart.typingBusy()', 'the long paste to be typed', 60000);
  await page.waitForLine('SOR 60 3600', "the long paste's output");
  const t1 = (Date.now() - t0) / 1000;
  const frames = (await page.frames()) - f0, blocks = (await page.eval('zilvart.page.audioBlocks')) - b0;
  expect(frames > 2000 && blocks < frames / 4, `${blocks} sound blocks played in ${frames} frames at full speed`);
  console.log(`# paste: ${program.length} characters in ${seconds.toFixed(2)} s; ${long.length + 8} characters ` +
              `(60 lines) in ${t1.toFixed(2)} s, ${((long.length + 8) / t1).toFixed(0)} characters a second`);
  // Text the keyboard cannot type is refused whole, with a message.
  await paste('PRINT 1€\n');
  const messages = await page.messages();
  expect(messages.some((m) => m.includes('€') && m.includes('8.')), 'no message names the € at 8');
  await page.eval("document.getElementById('message').close()");
  expect(!(await page.eval('zilvart.typingBusy()')), 'part of the refused text is typed');
}

async function fileInput(page, tape) {
  await page.eval("document.getElementById('cold').click()");
  await page.waitFor('zilvart.atPrompt()', 'the prompt after the cold start');
  const doc = await page.send('DOM.getDocument', {});
  const input = await page.send('DOM.querySelector', { nodeId: doc.root.nodeId, selector: '#file' });
  const bad = path.join(work, 'notes.txt');
  fs.writeFileSync(bad, 'not a tape');
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [bad] });
  await page.waitFor("zilvart.page.messages.some((m) => m.text === 'Ismeretlen file típus.')",
                     'the unknown file type message');
  await page.eval("document.getElementById('message').close()");
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [tape] });
  await page.waitForLine('FROM TAPE', "the tape's program output", 30000);
  // A snapshot of it comes back as a download of the file's size.
  await page.eval("document.getElementById('save-zvs').click()");
  const size = await page.eval('zilvart.page.downloads.at(-1).size');
  expect(size === 115238, 'the snapshot download is ' + size + ' bytes');
  // What SAVE records comes back as a tape image: the program that was loaded.
  await page.eval(`zilvart.type('SAVE "BACK"\\n')`);
  await page.waitFor("!document.getElementById('save-ztp').disabled && !zilvart.typingBusy() && zilvart.atPrompt()",
                     'the SAVE to end');
  await page.eval("document.getElementById('save-ztp').click()");
  const saved = await page.eval('zilvart.page.downloads.at(-1)');
  expect(saved.name === 'BACK.ztp' && saved.size > 0, 'no tape image download: ' + JSON.stringify(saved));
}

// A snapshot and a WAV tape open through the file input too.
async function snapshotAndWav(page) {
  run(['--type', '10 PRINT "FROM A SNAPSHOT"\\n', '--save-snapshot', 'prog.zvs']);
  const wav = path.join(work, 'silence.wav');
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + 4410, 4); header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(1, 22);
  header.writeUInt32LE(44100, 24); header.writeUInt32LE(44100, 28); header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34); header.write('data', 36); header.writeUInt32LE(4410, 40);
  fs.writeFileSync(wav, Buffer.concat([header, Buffer.alloc(4410, 128)]));
  const messages = (await page.messages()).length;
  const doc = await page.send('DOM.getDocument', {});
  const input = await page.send('DOM.querySelector', { nodeId: doc.root.nodeId, selector: '#file' });
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [path.join(work, 'prog.zvs')] });
  await page.waitFor("document.getElementById('status').textContent.includes('prog.zvs')", 'the snapshot');
  await page.eval("zilvart.type('RUN\\n')");
  await page.waitForLine('FROM A SNAPSHOT', "the snapshot's program output");
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [wav] });
  await page.waitFor("document.getElementById('status').textContent.includes('silence.wav')", 'the WAV tape');
  const now = await page.messages();
  expect(now.length === messages, 'a message: ' + now.slice(messages).join(' '));
  // A WAV the reader cannot take is refused with its reason.
  const cut = path.join(work, 'cut.wav');
  fs.writeFileSync(cut, header.subarray(0, 30));
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [cut] });
  await page.waitFor("zilvart.page.messages.some((m) => /^A megadott file betöltése sikertelen\\. \\(.+\\)$/.test(m.text))",
                     'the reason a WAV is refused');
  await page.eval("document.getElementById('message').close()");
}

// F1 is the machine's Break: a program that never ends stops, and BASIC is back.
async function breakKey(page) {
  await page.eval(`zilvart.type('10 GOTO 10\\nRUN\\n')`);
  await page.waitFor('!zilvart.typingBusy()', 'the program to be typed');
  await page.waitFrames(10);
  expect(!(await page.eval('zilvart.atPrompt()')), 'the program does not run');
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'F1', code: 'F1' });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'F1', code: 'F1' });
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt after F1");
}

// A file dropped on the page opens as one from the file input does.
async function dropped(page, otherTape) {
  await page.eval("document.getElementById('cold').click()");
  await page.waitFor('zilvart.atPrompt()', 'the prompt after the cold start');
  const bytes = JSON.stringify(fs.readFileSync(otherTape).toString('base64'));
  await page.eval(`(() => {
    const raw = atob(${bytes});
    const data = new DataTransfer();
    data.items.add(new File([Uint8Array.from(raw, (c) => c.charCodeAt(0))], 'DROPPED.ZTP'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  })()`);
  await page.waitForLine('FROM A LINK', "the dropped tape's output", 30000);
}

// 16 KB: the machine starts again and greets as the headless one does with 16 KB.
async function ram16(page) {
  const want = JSON.stringify(run(['--ram', '16', '--screen']).replace(/_/g, '').trimEnd());
  await page.eval("document.querySelector('input[name=ram][value=\"16\"]').click()");
  await page.waitFor(`zilvart.atPrompt() && zilvart.screenText().replace(/_/g, '').trimEnd() === ${want}`,
                     'the screen of the headless machine with 16 KB');
  await page.eval("document.querySelector('input[name=ram][value=\"64\"]').click()");
}

async function links(page, base, tape, otherTape) {
  const ztp = fs.readFileSync(otherTape).toString('base64url');
  await page.open(base + 'index.html#ztp=' + ztp);
  await page.waitForLine('FROM A LINK', "the linked program's output", 30000);
  // Packed as the link button packs it: no leader, a zlib stream.
  const raw = fs.readFileSync(otherTape);
  let lead = 0;
  while (raw[lead] === 0) lead++;
  await page.open(base + 'index.html#ztp=z.' + zlib.deflateSync(raw.subarray(lead)).toString('base64url'));
  await page.waitForLine('FROM A LINK', "the packed link's program output", 30000);
  await page.open(base + 'index.html?tape=tapes/' + path.basename(tape));
  await page.waitForLine('FROM TAPE', "the fetched tape's output", 30000);
  // Another origin (localhost is not 127.0.0.1) and a broken link: a message each.
  await page.open(base.replace('127.0.0.1', 'localhost') + 'index.html?tape=' +
                  encodeURIComponent(base + 'tapes/' + path.basename(tape)));
  await page.waitFor("zilvart.page.messages.some((m) => m.text.includes('saját webhelyéről'))",
                     'the other-site message');
  await page.open(base + 'index.html#ztp=%%%');
  await page.waitFor("zilvart.page.messages.some((m) => m.text.includes('hibás'))", 'the bad-link message');
  await page.waitFor(`zilvart.atPrompt() && zilvart.frames() > ${BOOT_FRAMES}`, 'the machine to run on');
}

// Hidden, the machine stops; shown again, it goes on from where it was, without a
// burst that makes up for the time away.
async function background(page) {
  const visibility = (hidden) => page.eval(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
    document.dispatchEvent(new Event('visibilitychange'));
  })()`);
  await visibility(true);
  const f0 = await page.frames();
  await sleep(1000);
  const f1 = await page.frames();
  await visibility(false);
  await sleep(300);
  const f2 = await page.frames();
  expect(f1 - f0 <= 1, `${f1 - f0} frames ran while hidden`);
  expect(f2 - f1 <= 25, `${f2 - f1} frames in 0.3 s after coming back`);
  expect(f2 > f1, 'the machine does not run again');
}

// Where each character lies on a US and a Hungarian keyboard (as XKB has them), with
// Shift (S) or AltGr (G).
function usKey(c) {
  const shifted = { '!': '1', '@': '2', '#': '3', '$': '4', '%': '5', '^': '6', '&': '7', '*': '8', '(': '9',
    ')': '0', '_': '-', '+': '=', '{': '[', '}': ']', '|': '\\', ':': ';', '"': "'", '~': '`', '<': ',',
    '>': '.', '?': '/' };
  const codes = { '-': 'Minus', '=': 'Equal', '[': 'BracketLeft', ']': 'BracketRight', '\\': 'Backslash',
    ';': 'Semicolon', "'": 'Quote', '`': 'Backquote', ',': 'Comma', '.': 'Period', '/': 'Slash', ' ': 'Space' };
  const base = shifted[c] || c;
  const mod = shifted[c] || /[A-Z]/.test(c) ? 'S' : '';
  if (/[a-z]/i.test(base)) return { code: 'Key' + base.toUpperCase(), mod };
  if (/[0-9]/.test(base)) return { code: 'Digit' + base, mod };
  return { code: codes[base], mod };
}
function huKey(c) {
  const table = {
    '0': 'Backquote', '§': 'S Backquote', "'": 'S Digit1', '"': 'S Digit2', '+': 'S Digit3', '!': 'S Digit4',
    '%': 'S Digit5', '/': 'S Digit6', '=': 'S Digit7', '(': 'S Digit8', ')': 'S Digit9',
    'ö': 'Digit0', 'ü': 'Minus', 'ó': 'Equal', 'ő': 'BracketLeft', 'ú': 'BracketRight', 'é': 'Semicolon',
    'á': 'Quote', 'ű': 'Backslash', 'í': 'IntlBackslash', 'z': 'KeyY', 'y': 'KeyZ',
    ',': 'Comma', '?': 'S Comma', '.': 'Period', ':': 'S Period', '-': 'Slash', '_': 'S Slash', ' ': 'Space',
    '\\': 'G KeyQ', '|': 'G KeyW', '[': 'G KeyF', ']': 'G KeyG', '$': 'G Semicolon', '#': 'G KeyX',
    '&': 'G KeyC', '@': 'G KeyV', '{': 'G KeyB', '}': 'G KeyN', '<': 'G IntlBackslash', '>': 'G KeyZ',
    ';': 'G Comma', '*': 'G Slash', '~': 'G Digit1', '^': 'G Digit3', '`': 'G Digit7',
  };
  const lower = c.toLowerCase();
  const hit = table[c] || (c !== lower && table[lower] && !table[lower].includes(' ') ? 'S ' + table[lower] : null);
  if (hit) return hit.includes(' ') ? { code: hit.split(' ')[1], mod: hit[0] } : { code: hit, mod: '' };
  if (/[a-z]/i.test(c)) return { code: 'Key' + c.toUpperCase(), mod: c === lower ? '' : 'S' };
  if (/[0-9]/.test(c)) return { code: 'Digit' + c, mod: '' };
  throw new Error('no Hungarian key for ' + c);
}

// Each symbol typed key by key, faster than the machine takes keys, on each layout: the
// line arrives exactly, with no key lost.
async function layouts(page, base) {
  await page.open(base + 'index.html');
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
  let symbols = '';
  for (let c = 0x21; c < 0x7f; c++) if (!/[A-Za-z0-9]/.test(String.fromCharCode(c))) symbols += String.fromCharCode(c);
  const cases = [['us', usKey, symbols + ' 09 azAZ'], ['hu', huKey, symbols + ' 09 azAZ őűí ŐŰÍ']];
  for (const [name, where, text] of cases) {
    await page.eval("document.getElementById('cold').click(); document.getElementById('screen').focus()");
    await page.waitFor('zilvart.atPrompt()', 'the prompt after the cold start');
    const started = Date.now();
    for (const c of text) {
      const { code, mod } = where(c);
      const shift = mod === 'S' ? 8 : 0;
      if (mod === 'S') await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', modifiers: 8 });
      if (mod === 'G') await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'AltGraph', code: 'AltRight' });
      await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: c, code, modifiers: shift });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: c, code, modifiers: shift });
      if (mod === 'S') await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft' });
      if (mod === 'G') await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'AltGraph', code: 'AltRight' });
      await sleep(40);  // a quick typist, at 25 keys a second: faster than the ROM takes them
    }
    const want = JSON.stringify('] ' + text);
    await page.waitFor(`zilvart.screenText().split('\\n').some((l) => l.replace(/_$/, '').trimEnd() === ${want})`,
                       `the ${name} line`, 15000)
      .catch(async (e) => { throw new Error(e.message + ':\n' + (await page.lines()).join('\n')); });
    console.log(`# ${name}: ${[...text].length} keys tapped at 25 a second, typed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  }
  // By position, US Shift+2 is the machine's SH and 2: its double quote, not the @ on the key.
  await page.eval("document.getElementById('by-place').click(); document.getElementById('cold').click(); " +
                  "document.getElementById('screen').focus()");
  await page.waitFor('zilvart.atPrompt()', 'the prompt after the cold start');
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', modifiers: 8 });
  await page.tap('@', 'Digit2', 8);
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft' });
  await page.eval("document.getElementById('by-place').click()");
  const line = (await page.lines()).find((l) => l.startsWith('] '));
  expect(line.replace(/_$/, '') === '] "', 'by position Shift+2 gave ' + line);
}

// ?tape= is checked where the fetch ended up, bounded in size and time, and shows its
// progress; an empty one and a file that is no tape image are refused with a word.
async function tapeChecks(page, base, tape) {
  const name = path.basename(tape);
  await page.open(base + 'index.html?tape=tapes/' + name);
  await page.waitFor(`document.getElementById('status').textContent.includes('ZTP csatolva: ${name} ')`,
                     'the tape named once, as given');
  await page.open(base + 'index.html?tape=redirect/' + name);
  await page.waitForMessage('saját webhelyéről', 'a redirect to another site refused');
  expect(!(await page.lines()).includes('FROM TAPE'), "the other site's tape ran");
  await page.open(base + 'index.html?tape=');
  await page.waitForMessage('nincs megadva', 'the empty tape= refused');
  await page.open(base + 'index.html?tape=huge/big.ztp');
  await page.waitForMessage('túl nagy', 'the oversized answer refused');
  const timeout = await page.send('Page.addScriptToEvaluateOnNewDocument',
                                  { source: 'window.Module = { zilvartFetchTimeoutMs: 1500 };' });
  await page.open(base + 'index.html?tape=slow/slow.ztp');
  await page.waitFor("document.getElementById('status').textContent.includes('Letöltés: slow.ztp (3 kB)')",
                     'the progress of a slow fetch');
  await page.waitForMessage('másodperc alatt sem', 'the slow fetch given up');
  await page.send('Page.removeScriptToEvaluateOnNewDocument', timeout);
  const doc = await page.send('DOM.getDocument', {});
  const input = await page.send('DOM.querySelector', { nodeId: doc.root.nodeId, selector: '#file' });
  const garbage = path.join(work, 'garbage.ztp');
  fs.writeFileSync(garbage, Buffer.from('just some text, no leader and no sync byte'));
  await page.send('DOM.setFileInputFiles', { nodeId: input.nodeId, files: [garbage] });
  await page.waitForMessage('nem kazettakép', 'the garbage tape refused as no tape image');
}

// Every SAVE is kept for download; the link button builds a short address that loads
// and runs the program in memory.
async function savesAndLink(page, base) {
  await page.open(base + 'index.html');
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
  await page.eval(`zilvart.type('10 PRINT "FROM THE BUTTON"\\nSAVE "ONE"\\nSAVE "TWO"\\n')`);
  await page.waitFor('!zilvart.typingBusy() && zilvart.atPrompt() && zilvart.page.recordings.length === 2',
                     'the two SAVEs', 30000);
  await page.waitFor("zilvart.screenText().split('\\n').filter((l) => l.startsWith('Rögzítve')).length === 2", 'both stored')
    .catch(async (e) => { throw new Error(e.message + ':\n' + (await page.lines()).join('\n')); });
  await page.eval("document.getElementById('recordings-open').click()");
  const names = await page.eval(`(() => {
    const buttons = [...document.querySelectorAll('#recordings-list button')];
    buttons.forEach((b) => b.click());
    document.getElementById('recordings').close();
    return zilvart.page.downloads.slice(-buttons.length).map((d) => d.name);
  })()`);
  expect(JSON.stringify(names) === '["ONE.ztp","TWO.ztp"]', 'the SAVEs offered: ' + JSON.stringify(names));
  await page.eval("document.getElementById('link').click()");
  const link = await page.waitFor('zilvart.page.link', 'the link', 30000);
  await page.eval("document.getElementById('link-dialog').close()");
  const carried = link.split('#ztp=')[1];
  expect(!/AAAA/.test(carried) && carried.length < 120, `the link is not short: ${carried} (${carried.length})`);
  console.log(`# link to a one-line program: ${carried.length} characters after #ztp=`);
  await page.open(link);
  await page.waitForLine('FROM THE BUTTON', "the link's program output", 30000);
}

// Only while the screen has the focus do keys go to the machine, and the browser's own
// keys are left to it; the toolbar works from the keyboard alone.
async function keyboardOnly(page, base) {
  await page.open(base + 'index.html');
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
  expect((await page.focused()) === 'screen', 'the screen has no focus at the start');
  await page.eval(`(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', (e) => seenKeys.push((e.ctrlKey ? 'Ctrl+' : '') + e.key + ':' + e.defaultPrevented));
  })()`);
  const ctrl = 2, shift = 8;
  for (const [key, code, vk] of [['f', 'KeyF', 70], ['p', 'KeyP', 80], ['r', 'KeyR', 82], ['+', 'Equal', 187],
                                 ['-', 'Minus', 189], ['0', 'Digit0', 48]])
    await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, modifiers: ctrl });
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65 });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65 });
  const seen = await page.eval('seenKeys');
  expect(JSON.stringify(seen) === JSON.stringify(['Ctrl+f:false', 'Ctrl+p:false', 'Ctrl+r:false', 'Ctrl++:false',
                                                  'Ctrl+-:false', 'Ctrl+0:false', 'a:true']),
         'the browser keys taken: ' + seen.join(' '));
  // Shift+Tab leaves the screen for the toolbar; Tab walks it; Enter presses a button
  // and the focus stays there.
  await page.browserKey('Tab', 'Tab', 9, shift);
  const left = await page.eval("document.getElementById('bar').contains(document.activeElement)");
  expect(left, 'Shift+Tab did not reach the toolbar: ' + (await page.focused()));
  await page.eval("document.getElementById('open').focus()");
  let at = '';
  for (let i = 0; i < 12 && at !== 'reset'; i++) {
    await page.browserKey('Tab', 'Tab', 9);
    at = await page.focused();
  }
  expect(at === 'reset', 'Tab never reached Reset');
  const lines = async () => JSON.stringify((await page.lines()).map((l) => l.replace(/_/g, '').trimEnd()));
  const before = await lines();
  await page.browserKey('a', 'KeyA', 65, 0, 'a');
  await page.waitFrames(8);
  expect((await lines()) === before, 'a key reached the machine without the screen focused');
  await page.browserKey('Enter', 'Enter', 13, 0, '\r');
  await page.waitFor("document.getElementById('status').textContent === 'Reset'", 'Reset by Enter');
  expect((await page.focused()) === 'reset', 'the focus left the button');
  // The screen's text is there for screen readers, the canvas is named.
  const label = await page.eval("document.getElementById('canvas').getAttribute('aria-label')");
  expect(label && label.length > 5, 'the canvas has no label');
  await page.waitFor("document.getElementById('screen-text').textContent.includes('BASIC')", 'the screen as text');
}

// As a phone: nothing wider than the screen, the machine's keyboard at once, a line
// typed on it with a latched SH, sound from the first tap.
async function phone(page, base) {
  try {
    await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.open(base + 'index.html');
    await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
    expect(await page.eval("document.getElementById('keyboard').classList.contains('shown')"),
           'no on-screen keyboard on a touch screen');
    expect((await page.eval('zilvart.audioState()')) === 'none', 'sound was set up before any gesture');
    const key = (label) => `#keyboard button[aria-label=${JSON.stringify(label)}]`;
    let first = true;
    for (const label of ['P', 'R', 'I', 'N', 'T', 'space', '6 &', 'SH', ': *', "7 '", 'CR']) {
      const before = await page.eval('zilvart.screenText()');
      await page.touch(key(label));
      if (first) {
        await page.waitFor("zilvart.audioState() === 'running'", 'sound after the first tap', 5000);
        first = false;
      }
      if (label === 'SH') {
        expect(await page.eval(`document.querySelector(${JSON.stringify(key('SH'))}).getAttribute('aria-pressed') === 'true'`),
               'SH does not latch');
        continue;
      }
      await page.waitFor(`zilvart.screenText() !== ${JSON.stringify(before)}`, 'the tap on ' + label, 5000);
    }
    await page.waitForLine(' 42', 'PRINT 6*7 typed on the screen keys');
    // The device's own keyboard: its text goes to the machine as typed text.
    await page.touch('#soft-open');
    await page.waitFor("document.activeElement && document.activeElement.id === 'soft'", 'the text field focused');
    await page.send('Input.insertText', { text: 'print 5+8' });
    await page.browserKey('Enter', 'Enter', 13, 0, '\r');
    await page.waitForLine(' 13', 'PRINT 5+8 typed on the soft keyboard');
    for (const width of [390, 360]) {
      await page.send('Emulation.setDeviceMetricsOverride', { width, height: 740, deviceScaleFactor: 3, mobile: true });
      await page.waitFrames(2);
      const wide = await page.eval('document.documentElement.scrollWidth');
      expect(wide <= width, `the page is ${wide} px wide in a ${width} px screen`);
    }
  } finally {
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await page.send('Emulation.clearDeviceMetricsOverride', {});
  }
}

// The picture fills the window at 4:3, in whole multiples when asked; full screen
// shows the machine alone.
async function picture(page, base) {
  const size = () => page.eval("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); " +
                               "const b = document.getElementById('screen').getBoundingClientRect(); " +
                               "return { w: r.width, h: r.height, bw: b.width, bh: b.height }; })()");
  try {
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 800, deviceScaleFactor: 1, mobile: false });
    await page.open(base + 'index.html');
    await page.waitFrames(2);
    let s = await size();
    expect(Math.abs(s.w / s.h - 4 / 3) < 0.01, `the picture is ${s.w} x ${s.h}`);
    expect(s.w >= 0.98 * Math.min(s.bw, s.bh * 4 / 3), `the picture ${s.w} x ${s.h} does not fill ${s.bw} x ${s.bh}`);
    await page.eval("document.getElementById('whole').click()");
    await page.waitFrames(2);
    s = await size();
    expect(s.w % 512 === 0 && s.h % 384 === 0 && s.w + 512 > Math.min(s.bw, s.bh * 4 / 3),
           `whole multiples: ${s.w} x ${s.h} in ${s.bw} x ${s.bh}`);
    await page.eval("document.getElementById('whole').click()");
    await page.click('#full');
    await page.waitFor("document.fullscreenElement && document.fullscreenElement.id === 'machine'", 'full screen');
    await page.waitFrames(2);
    s = await size();
    const view = await page.eval('({ w: innerWidth, h: innerHeight })');
    expect(s.w >= 0.98 * Math.min(view.w, view.h * 4 / 3), `full screen: ${s.w} x ${s.h} in ${view.w} x ${view.h}`);
    expect((await page.focused()) === 'screen', 'the screen lost the focus in full screen');
    await page.eval('document.exitFullscreen()');
    await page.waitFor('!document.fullscreenElement', 'full screen left');
  } finally {
    await page.send('Emulation.clearDeviceMetricsOverride', {});
  }
}

// Hidden or closed, the page keeps the machine; opened again, it offers it back.
async function keptOverReload(page, base) {
  await page.open(base + 'index.html');
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
  await page.eval(`zilvart.type('10 PRINT "KEPT OVER A RELOAD"\\nSAVE "KEPT"\\n')`);
  await page.waitFor("!zilvart.typingBusy() && zilvart.screenText().includes('Rögzítve')", 'the program and its SAVE');
  await page.visibility(true);
  await page.waitFor('zilvart.page.kept', 'the machine kept');
  await page.visibility(false);
  await page.send('Page.reload', {});
  await page.waitFor("typeof zilvart === 'object' && zilvart.frames() > 0 && !zilvart.page.kept", 'the page again');
  await page.waitFor("document.getElementById('offer').classList.contains('shown')", 'the offer');
  await page.eval("document.getElementById('offer-yes').click()");
  await page.waitFor("zilvart.page.recordings.length === 1 && !document.getElementById('save-ztp').disabled",
                     'the SAVE back in the list');
  await page.eval(`zilvart.type('RUN\\n')`);
  await page.waitForLine('KEPT OVER A RELOAD', 'the kept program run');
}

// Opened from the disk, the page says why it cannot start.
async function fromDisk(page) {
  await page.send('Page.navigate', { url: 'about:blank' });
  await page.send('Page.navigate', { url: 'file://' + path.join(site, 'index.html') });
  await page.waitFor("document.getElementById('status').textContent.includes('webszerverről')", 'the file:// message');
}

// Through the server of `make web-serve`: what a first visit transfers, the first frame
// on a slow 4G network (DevTools' profile: 562.5 ms latency, 1.6 Mbit/s down), the main
// thread's load, no missing file and no warning on the way; then, once visited, the
// page opens with the server gone.
async function figuresAndOffline(page, cdp) {
  const served = await serveSite();
  const failed = [], warnings = [];
  cdp.on('Network.responseReceived', (p) => { if (p.response.status >= 400) failed.push(p.response.url); });
  cdp.on('Runtime.consoleAPICalled', (p) => {
    if (p.type === 'warning' || p.type === 'error') warnings.push(p.args.map((a) => a.value).join(' '));
  });
  cdp.on('Log.entryAdded', (p) => { if (p.entry.level !== 'verbose') warnings.push(p.entry.text); });
  try {
    await page.send('Network.enable', {});
    await page.send('Log.enable', {});
    await page.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.send('Network.setBypassServiceWorker', { bypass: true });
    await page.send('Network.emulateNetworkConditions', {
      offline: false, latency: 562.5, downloadThroughput: 1.6 * 1024 * 1024 / 8 * 0.9,
      uploadThroughput: 750 * 1024 / 8 * 0.9 });
    await page.open(served.base);
    const slow = await page.waitFor('zilvart.page.firstFrameMs', 'the first frame', 30000);
    const transferred = await page.eval(`(() => {
      const all = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'));
      return all.map((e) => e.name.split('/').pop() + ' ' + e.transferSize).join(', ') + ' = ' +
             all.reduce((n, e) => n + e.transferSize, 0);
    })()`);
    const wasmEarly = await page.eval(`(() => {
      const [js, wasm] = ['zilvart.js', 'zilvart.wasm'].map((n) =>
        performance.getEntriesByType('resource').find((e) => e.name.endsWith(n)));
      return wasm.startTime < js.responseEnd;
    })()`);
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.send('Network.setCacheDisabled', { cacheDisabled: false });
    await page.send('Network.setBypassServiceWorker', { bypass: false });
    await page.open(served.base);
    const fast = await page.waitFor('zilvart.page.firstFrameMs', 'the first frame');
    await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
    await page.send('Performance.enable', {});
    const busy = async () => (await page.send('Performance.getMetrics', {})).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const f0 = await page.frames(), t0 = await busy();
    await sleep(2000);
    const f1 = await page.frames(), t1 = await busy();
    const seconds = (f1 - f0) / FPS;
    console.log('# files: ' + ['index.html', 'zilvart.js', 'zilvart.wasm']
      .map((n) => `${n} ${fs.statSync(path.join(site, n)).size} bytes (${fs.statSync(path.join(site, n + '.br')).size} as brotli)`)
      .join(', '));
    console.log(`# transferred on a first visit (bytes): ${transferred}`);
    console.log(`# first frame ${fast.toFixed(0)} ms after the navigation started; on slow 4G ${slow.toFixed(0)} ms`);
    console.log(`# main thread busy ${((t1 - t0) * 1000 / seconds).toFixed(1)} ms per emulated second ` +
                `(${(f1 - f0)} frames in 2 s of wall time)`);
    expect(wasmEarly, 'the wasm is fetched only after the script');
    expect(failed.length === 0, 'missing: ' + failed.join(' '));
    const noisy = warnings.filter((w) => /AudioContext|preload/i.test(w));
    expect(noisy.length === 0, 'warnings: ' + noisy.join(' | '));

    // Offline: the service worker has kept the files; the server goes away.
    await page.waitFor('navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))',
                       'the service worker at work', 30000);
    await page.waitFor(`caches.open('zilvart-page').then((c) => c.keys()).then((k) => k.length >= 5)`,
                       'the files kept', 30000);
    served.child.kill();
    await new Promise((resolve) => served.child.once('exit', resolve));
    await page.open(served.base);
    await page.waitFor('zilvart.atPrompt()', "BASIC's prompt offline");
  } finally {
    if (served.child.exitCode === null) served.child.kill();
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 }).catch(() => {});
    await page.send('Network.disable', {}).catch(() => {});
  }
}

// A replay recorded on the page comes down as a file that the runner plays to the same
// screen, and that the page plays back too.
async function replays(page) {
  const input = async () => {
    const doc = await page.send('DOM.getDocument', {});
    return (await page.send('DOM.querySelector', { nodeId: doc.root.nodeId, selector: '#file' })).nodeId;
  };
  await page.eval("document.getElementById('replay-record').click()");
  await page.eval(`zilvart.type('10 PRINT "VISSZA";6*7\\nRUN\\n')`);
  await page.waitForLine('VISSZA 42', 'the program run while recording');
  await page.eval("document.getElementById('replay-record').click()");
  const b64 = await page.eval(`(() => {
    const b = zilvart.page.lastDownload; let s = '';
    for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
    return btoa(s);
  })()`);
  const file = path.join(work, 'page.zrp');
  fs.writeFileSync(file, Buffer.from(b64, 'base64'));
  expect(fs.readFileSync(file).subarray(0, 4).toString() === 'ZRP1', 'the download is no replay');
  expect(run(['--play', 'page.zrp', '--screen']).includes('VISSZA 42'), 'the runner did not play it to the same screen');

  await page.eval("zilvart.type('NEW\\nCLS\\n')");
  await page.waitFor('zilvart.atPrompt() && !zilvart.screenText().includes("VISSZA 42")', 'a clear screen');
  await page.send('DOM.setFileInputFiles', { nodeId: await input(), files: [file] });
  await page.waitFor("document.getElementById('status').textContent.includes('A visszajátszás véget ért.')",
                     'the replay played to its end', 30000);
  await page.waitForLine('VISSZA 42', "the replay's screen");
  // A file that is no replay is refused with its reason.
  fs.writeFileSync(path.join(work, 'bad.zrp'), 'ZRP1');
  await page.send('DOM.setFileInputFiles', { nodeId: await input(), files: [path.join(work, 'bad.zrp')] });
  await page.waitFor("zilvart.page.messages.some((m) => m.text.includes('a visszajátszás csonka'))",
                     'the reason a replay is refused');
  await page.eval("document.getElementById('message').close()");
}

// ---- main ----

if (!site || !zilvartRun) { console.log('usage: node page_test.mjs SITE_DIR ZILVART_RUN'); process.exit(2); }
for (const f of ['index.html', 'zilvart.js', 'zilvart.wasm'])
  if (!fs.existsSync(path.join(site, f))) await skip('the web page is not built (emscripten is not installed): ' + f);
const exe = findChromium();
if (!exe) await skip('no Chromium to run the page in (Debian package chromium)');
const cdp = await startBrowser(exe).catch(() => null);
if (!cdp) await skip('Chromium does not start headless here');
const server = await serve();
const base = `http://127.0.0.1:${server.address().port}/`;
const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
const page = new Page(cdp, sessionId);
await page.send('Runtime.enable', {});
await page.send('Page.enable', {});
await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' }).catch(() => {});

const tape = tapeWith('prog.ztp', '10 PRINT "FROM TAPE"');
const linked = tapeWith('link.ztp', '10 PRINT "FROM A LINK"');
await check('boots to the picture of the headless machine', () => bootPicture(page, base));
await check('typed keys show on the screen', () => typedKeys(page));
await check('a pasted program runs', () => pasted(page));
await check('a tape image opened through the file input loads and runs', () => fileInput(page, tape));
await check('a snapshot and a WAV tape open', () => snapshotAndWav(page));
await check('F1 breaks into a running program', () => breakKey(page));
await check('a dropped tape image loads and runs', () => dropped(page, linked));
await check('16 KB of RAM', () => ram16(page));
await check('a program in the address runs', () => links(page, base, tape, linked));
await check('stops while the page is hidden, keeps time after', () => background(page));
await check('every symbol typed key by key on a US and a Hungarian keyboard', () => layouts(page, base));
await check('?tape= checked where it ends, bounded, with progress; no tape refused', () => tapeChecks(page, base, tape));
await check('every SAVE kept; the link button makes a short link that runs', () => savesAndLink(page, base));
await check('keys only on the focused screen; the toolbar from the keyboard', () => keyboardOnly(page, base));
await check('a phone types on the on-screen keyboard', () => phone(page, base));
await check('the picture fills the window; full screen', () => picture(page, base));
await check('the machine kept over a reload', () => keptOverReload(page, base));
await check('a replay recorded on the page plays back in the runner and on the page', () => replays(page));
await check('opened from the disk, the page says why it does not start', () => fromDisk(page));
await check('figures; offline once visited', () => figuresAndOffline(page, cdp));
for (const res of hanging) res.destroy();
server.closeAllConnections();
server.close();
await finish(failures ? 1 : 0, cdp);
