// What the web page's browser test and benchmark share: the page's files
// served on the loopback address, Debian's chromium started headless and driven
// over its DevTools protocol, and the page read back through what it offers
// everyone (the screen's text) and through the callbacks the test gives its
// module factory (`smiappTest` in the page, below).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// All the page needs: what scripts/web serves, and what a web server would.
const PAGE_FILES = { '/': 'index.html', '/index.html': 'index.html', '/smiapp.js': 'smiapp.js',
  '/smiapp.wasm': 'smiapp.wasm', '/manifest.webmanifest': 'manifest.webmanifest',
  '/service-worker.js': 'service-worker.js', '/icon.svg': 'icon.svg', '/icon.png': 'icon.png' };
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png' };

// Serves the page in `site` on a free port of 127.0.0.1; resolves to its
// server, its address, serve(other), which serves another build at the same
// address from then on, and offline(), which closes it and every connection.
function servePage(site) {
  const check = (site) => {
    for (const file of new Set(Object.values(PAGE_FILES)))
      if (!fs.existsSync(path.join(site, file))) throw new Error(`${path.join(site, file)} is missing: build the page first`);
  };
  check(site);
  const server = http.createServer((request, response) => {
    const file = PAGE_FILES[new URL(request.url, 'http://localhost').pathname];
    if (!file) { response.writeHead(404).end(); return; }
    fs.readFile(path.join(site, file), (error, data) => {
      if (error) { response.writeHead(500).end(String(error)); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-store' });
      response.end(data);
    });
  });
  const serve = (other) => { check(other); site = other; };
  const offline = () => { server.close(); server.closeAllConnections(); };
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () =>
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/`, serve, offline }));
  });
}

// The real program behind Debian's /usr/bin/chromium, which is a shell script.
const CHROMIUM = process.env.CHROMIUM || '/usr/lib/chromium/chromium';

async function launchChromium(viewport) {
  if (!fs.existsSync(CHROMIUM)) throw new Error(`no chromium at ${CHROMIUM} (scripts/setup web-test installs it)`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'smiapp-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions',
    '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120000,
    defaultViewport: { ...viewport, deviceScaleFactor: 1 } });
  browser.profile = profile;
  return browser;
}

async function closeChromium(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10 });
}

// Runs in the page before its own scripts: the module factory, once smiapp.js
// defines it, takes the test's callbacks besides the page's. The page's module
// is smiappTest.module. The test's build of the page (tools/PageTestHost.h)
// hands over each frame it presents: smiappTest.lastFrame is the last, as a
// frame record. smiappTest.hold() holds the canvas still, with the frame it
// shows, until smiappTest.release().
function testHooks() {
  const test = window.smiappTest = { module: null, lastFrame: null };
  const WIDTH = 720, HEIGHT = 400;
  const picture = new Uint8Array(WIDTH * HEIGHT * 4);  // the picture as the program last drew it
  let held = null;  // while the canvas is held: the lines changed since, and the last frame
  test.hold = () => { held = { first: HEIGHT, end: 0, frame: null }; };
  let factory = null;
  Object.defineProperty(window, 'createSmiapp', {
    configurable: true,
    set(value) { factory = value; },
    get() {
      return factory && ((settings) => {
        test.module = settings;
        const onPicture = settings.onPicture;
        settings.onPicture = (rgba, first, end) => {
          picture.set(rgba.subarray(first * WIDTH * 4, end * WIDTH * 4), first * WIDTH * 4);
          if (!held) return onPicture(picture, first, end);
          [held.first, held.end] = [Math.min(held.first, first), Math.max(held.end, end)];
        };
        test.release = () => {
          const { first, end, frame } = held;
          held = null;
          if (first < end) onPicture(picture, first, end);
          if (frame) test.lastFrame = frame;
        };
        settings.onFrameRecord = (record) => {
          if (held) held.frame = record.slice(); else test.lastFrame = record.slice();
        };
        return factory(settings);
      });
    },
  });
}

// A page of its own browser context, whose downloads land in `directory`
// under their names; `downloaded(name)` resolves to the file's path once whole.
async function openPage(browser, directory) {
  fs.mkdirSync(directory, { recursive: true });
  const context = await browser.createBrowserContext();
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: directory,
    browserContextId: context.id, eventsEnabled: true });
  const names = new Map(), finished = new Map(), waiting = new Map();
  cdp.on('Browser.downloadWillBegin', (event) => names.set(event.guid, event.suggestedFilename));
  cdp.on('Browser.downloadProgress', (event) => {
    // Every context's downloads are told to every session: this one's are in its directory.
    const saved = path.join(directory, event.guid);
    if (event.state !== 'completed' || !fs.existsSync(saved)) return;
    const name = names.get(event.guid), file = path.join(directory, name);
    fs.renameSync(saved, file);  // allowAndName saves it under its guid
    finished.set(name, file);
    if (waiting.has(name)) waiting.get(name)(file);
  });
  const page = await context.newPage();
  await page.evaluateOnNewDocument(testHooks);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.downloaded = (name, ms) => finished.has(name) ? Promise.resolve(finished.get(name)) :
    new Promise((resolve, reject) => {
      waiting.set(name, resolve);
      setTimeout(() => reject(new Error(`no download of ${name} within ${ms / 1000} s`)), ms).unref();
    });
  page.downloads = () => [...finished.keys()];
  return page;
}

async function loadPage(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => smiappTest.module && smiappTest.module.running === true &&
    document.getElementById('screen-text').textContent !== '', { timeout: 20000 });
}

// The screen's text as the page offers it to screen readers.
const shownText = (page) => page.evaluate(() => document.getElementById('screen-text').textContent);

async function waitForScreen(page, needle, ms) {
  try {
    await page.waitForFunction((needle) => document.getElementById('screen-text').textContent.includes(needle),
      { polling: 50, timeout: ms }, needle);
  } catch (error) {
    throw new Error(`"${needle}" did not come on the screen within ${ms / 1000} s; the screen shows:\n` +
      await shownText(page));
  }
}

// The screen's characters in a frame record (tools/FrameRecord.h), row by row,
// as code page 437 bytes: the record starts with the frame's number and time,
// 8 bytes each, then 80x25 character and attribute pairs.
function recordRows(record) {
  const rows = [];
  for (let row = 0; row < 25; ++row)
    rows.push(Array.from({ length: 80 }, (_, column) => record[16 + (row * 80 + column) * 2]));
  return rows;
}

async function waitForEnd(page, ms) {
  await page.waitForFunction(() => document.body.dataset.status !== undefined, { timeout: ms });
  return page.evaluate(() => ({ status: document.body.dataset.status, line: document.getElementById('says').textContent }));
}

const ENTER = '\r', BACKSPACE = '\b';

// Presses each key of `text`; '\r' is Enter and '\b' Backspace.
async function type(page, text) {
  for (const key of text) await page.keyboard.press(key === ENTER ? 'Enter' : key === BACKSPACE ? 'Backspace' : key);
}

// The keys of the whole-run test's applicant (tests/app/WholeRunTest.cpp and
// QuestionnaireKeys.cpp), in two parts around the form screen the test looks
// at; and a Backspace in the empty first field, which beeps and changes nothing.
const answers = (list) => list.map((answer) => answer + ENTER).join('');
const RUN = {
  toForm: '123456' + BACKSPACE + answers(['My BBS', '555-0100', 'Sysop']),
  restOfForm: answers(['', 'Jo Doe', '555-0199', 'Springfield/IL/USA', 'USR 14400', '', '386DX-40', 'None',
    'RA 2.00', '', '', '2 years', 'none', '40', '24h']) +
    answers(['FrontDoor 2.02', 'Squish', 'V.32bis']) + 'y' +
    answers(['A net', '', '', 'A small board', '', '', 'Files', '', '']) + 'yYnNyYnnyNY',
  form: 'Enter your alias as SysOp:  Sysop',  // the third answer given
  report: 'My_BBS.APP',
  instructions: 'send My_BBS.APP to Ochre Vex on Tarnished Hollow by either',
  credits: 'Brought to you by the Nightfall Kilobyte Crew',
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

module.exports = { servePage, launchChromium, closeChromium, openPage, loadPage, shownText, waitForScreen, waitForEnd,
  type, recordRows, RUN, PAGE_FILES, sleep };
