// The web page in headless Chromium, driven over the DevTools protocol on a pipe: it
// boots to the same picture as the headless machine, takes typed keys and pasted text,
// opens a tape image from the file input and runs a program handed over in its address.
// Prints the page's figures (file sizes, time to the first frame, CPU time).
//
// usage: node page_test.mjs SITE_DIR ZILVART_RUN
// Exit status 0 passed, 1 failed, 77 skipped (no page built, no browser).
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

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
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = name.startsWith('tapes/') ? path.join(work, name.slice(6)) : path.join(site, name);
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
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
    this.out = child.stdio[3];
    child.stdio[4].on('data', (chunk) => {
      this.buffer += chunk.toString('utf8');
      let end;
      while ((end = this.buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        const p = msg.id && this.pending.get(msg.id);
        if (!p) continue;
        this.pending.delete(msg.id);
        msg.error ? p.reject(new Error(p.method + ': ' + msg.error.message)) : p.resolve(msg.result);
      }
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
}

async function startBrowser(exe) {
  browser = spawn(exe, [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe',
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
  // Letters by the host layout (a German one swaps Y and Z), the rest by position.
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
  expect(lines.some((l) => l.startsWith('] PRINT "ZY42"')), 'the typed line is not on the screen:\n' + lines.join('\n'));
  await page.key('Enter', 'Enter');
  await page.waitForLine('ZY42', "the typed command's output");
}

async function pasted(page) {
  const program = '10 FOR I=1 TO 3\r\n20 PRINT I*7\r\n30 NEXT I\r\nRUN\r\n';
  const paste = (text) => page.eval(`(() => {
    const data = new DataTransfer();
    data.setData('text/plain', ${JSON.stringify(text)});
    document.getElementById('screen').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  })()`);
  await paste(program);
  await page.waitFor('!zilvart.typingBusy()', 'the paste to be typed', 30000);
  await page.waitForLine(' 21', "the pasted program's output");
  const lines = await page.lines();
  const at = lines.indexOf(' 7');
  expect(at >= 0 && lines[at + 1] === ' 14' && lines[at + 2] === ' 21', 'the output is not 7, 14, 21');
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

async function figures(page, base) {
  await page.open(base + 'index.html');
  const firstFrame = await page.waitFor('zilvart.page.firstFrameMs', 'the first frame');
  await page.waitFor('zilvart.atPrompt()', "BASIC's prompt");
  await page.send('Performance.enable', {});
  const busy = async () => (await page.send('Performance.getMetrics', {})).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const f0 = await page.frames(), t0 = await busy();
  await sleep(4000);
  const f1 = await page.frames(), t1 = await busy();
  const seconds = (f1 - f0) / FPS;
  const sizes = ['index.html', 'zilvart.js', 'zilvart.wasm']
    .map((n) => `${n} ${fs.statSync(path.join(site, n)).size} bytes`).join(', ');
  console.log('# files: ' + sizes);
  console.log(`# first frame ${firstFrame.toFixed(0)} ms after the navigation started`);
  console.log(`# main thread busy ${((t1 - t0) * 1000 / seconds).toFixed(1)} ms per emulated second ` +
              `(${(f1 - f0)} frames in 4 s of wall time)`);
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
await check('figures', () => figures(page, base));
server.close();
await finish(failures ? 1 : 0, cdp);
