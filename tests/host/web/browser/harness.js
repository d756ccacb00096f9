// What the web page's browser test and benchmark share: the page's three files
// served on the loopback address, Debian's chromium started headless and driven
// over its DevTools protocol, and the page read back through its test hooks
// (host/web/index.html).
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

// All the page needs: what scripts/web serves, and what a web server would.
const PAGE_FILES = { '/': 'index.html', '/index.html': 'index.html', '/smiapp.js': 'smiapp.js',
  '/smiapp.wasm': 'smiapp.wasm' };
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the page in `site` on a free port of 127.0.0.1; resolves to its server and address.
function servePage(site) {
  for (const file of new Set(Object.values(PAGE_FILES)))
    if (!fs.existsSync(path.join(site, file))) throw new Error(`${path.join(site, file)} is missing: build the page first`);
  const server = http.createServer((request, response) => {
    const file = PAGE_FILES[new URL(request.url, 'http://localhost').pathname];
    if (!file) { response.writeHead(404).end(); return; }
    fs.readFile(path.join(site, file), (error, data) => {
      if (error) { response.writeHead(500).end(String(error)); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-store' });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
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
  await page.waitForFunction(() => settings.running === true && settings.lastFrame !== null, { timeout: 20000 });
}

// The screen's characters in the page's last frame, row by row (code page 437
// bytes as they are: the tests look for ASCII). The frame record starts with
// the frame's number and time, 8 bytes each, then 80x25 character and attribute pairs.
function screenText(record) {
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = '';
    for (let column = 0; column < 80; ++column) text += String.fromCharCode(record[16 + (row * 80 + column) * 2]);
    rows.push(text);
  }
  return rows.join('\n');
}

async function waitForScreen(page, needle, ms) {
  const onScreen = `settings.lastFrame !== null && (${screenText})(settings.lastFrame).includes(${JSON.stringify(needle)})`;
  try {
    await page.waitForFunction(onScreen, { polling: 50, timeout: ms });
  } catch (error) {
    const record = await page.evaluate(() => settings.lastFrame && Array.from(settings.lastFrame));
    throw new Error(`"${needle}" did not come on the screen within ${ms / 1000} s; the screen shows:\n` +
      (record ? screenText(record) : '(nothing)'));
  }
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

module.exports = { servePage, launchChromium, closeChromium, openPage, loadPage, waitForScreen, waitForEnd, type, screenText,
  RUN, sleep };
