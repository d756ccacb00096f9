// The web page in a real browser: Debian's chromium, headless, driven over its
// DevTools protocol. Four runs at once, each in a browser context of its own:
// a whole typed run (the report downloaded, the canvas against the picture
// function), one for a board whose report's name starts with dots, a run
// stopped with Ctrl-C, and a run whose report cannot be written.
//
//   node page_test.js <site> <draw_frame> <fixture> <output directory>
//
// <site> holds index.html, smiapp.js and smiapp.wasm; <draw_frame> is the native
// picture function (tools/draw_frame). Ends with "N passed, N failed", and a
// non-zero status on any failure; what a failed picture check saw is left in
// the output directory. The dotted board's report is checked against
// dotted-board.APP.expected beside <fixture>, the terminal's for the same answers.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { PNG } = require('pngjs');
const { servePage, launchChromium, closeChromium, openPage, loadPage, waitForScreen, waitForEnd, type, RUN, sleep } =
  require('./harness');

const [site, drawFrame, fixture, out] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!out) {
  console.error('usage: node page_test.js <site> <draw_frame> <fixture> <output directory>');
  process.exit(2);
}
// Room for the picture at twice its size, so that the scaling is checked too.
const VIEWPORT = { width: 1600, height: 900 };
const WIDTH = 720, HEIGHT = 400;

let passed = 0, failed = 0;
function pass(name) { ++passed; console.log(`ok      ${name}`); }
function fail(name, error) {
  ++failed;
  console.log(`FAILED  ${name}\n        ${String(error && error.message || error).replace(/\n/g, '\n        ')}`);
}
// A run's checks, by key, in order. A failed check does not stop its run;
// what does (the page failing to load, say) fails the checks it kept from being reached.
function checklist(names) {
  const left = new Map(Object.entries(names));
  return {
    async check(key, body) {
      const name = left.get(key);
      left.delete(key);
      try { await body(); pass(name); } catch (error) { fail(name, error); }
    },
    abandon(error) {
      for (const name of left.values()) fail(name, 'not reached: ' + String(error.message || error).split('\n')[0]);
      left.clear();
    },
  };
}
function expect(condition, message) { if (!condition) throw new Error(message); }

// The canvas, as the screenshot shows it, against the native picture function's
// drawing of the frame the page says it drew, scaled by the page's whole number.
async function checkPicture(page, label) {
  await page.evaluate(() => { settings.frozen = true; });
  try {
    // Two animation frames: whatever was drawn before the freeze is on the screen.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const record = Buffer.from(await page.evaluate(() => Array.from(settings.lastFrame)));
    const shot = PNG.sync.read(await (await page.$('#screen')).screenshot({ type: 'png' }));
    const recordFile = path.join(out, `${label}.frame`), pictureFile = path.join(out, `${label}.rgba`);
    fs.writeFileSync(recordFile, record);
    execFileSync(drawFrame, [recordFile, pictureFile]);
    const expected = fs.readFileSync(pictureFile);

    const scale = shot.width / WIDTH;
    expect(Number.isInteger(scale) && scale >= 1 && shot.height === HEIGHT * scale,
      `the canvas is ${shot.width}x${shot.height} pixels, not ${WIDTH}x${HEIGHT} times a whole number`);
    let differing = 0, first = null;
    const wanted = new PNG({ width: shot.width, height: shot.height });
    for (let y = 0; y < shot.height; ++y)
      for (let x = 0; x < shot.width; ++x) {
        const at = (y * shot.width + x) * 4, from = (Math.floor(y / scale) * WIDTH + Math.floor(x / scale)) * 4;
        expected.copy(wanted.data, at, from, from + 4);
        if (shot.data[at] !== expected[from] || shot.data[at + 1] !== expected[from + 1] ||
            shot.data[at + 2] !== expected[from + 2]) {
          if (!first) first = { x, y, shown: [...shot.data.subarray(at, at + 3)], drawn: [...expected.subarray(from, from + 3)] };
          ++differing;
        }
      }
    if (differing) {
      fs.writeFileSync(path.join(out, `${label}-shown.png`), PNG.sync.write(shot));
      fs.writeFileSync(path.join(out, `${label}-drawn.png`), PNG.sync.write(wanted));
      throw new Error(`${differing} of ${shot.width * shot.height} pixels differ from the picture function's, the ` +
        `first at (${first.x}, ${first.y}): shown ${first.shown}, drawn ${first.drawn}; see ${label}-shown.png ` +
        `and ${label}-drawn.png in ${out}`);
    }
    return scale;
  } finally {
    await page.evaluate(() => { settings.frozen = false; });
  }
}

// Keeps every sound the page starts, in the page's `sounds`: its node, its
// type and frequency, and its start and stop on the audio context's clock.
function recordSounds() {
  window.sounds = [];
  const { start, stop } = AudioScheduledSourceNode.prototype;
  AudioScheduledSourceNode.prototype.start = function (when) {
    sounds.push({ node: this, type: this.type, frequency: this.frequency && this.frequency.value, start: when });
    return start.apply(this, arguments);
  };
  AudioScheduledSourceNode.prototype.stop = function (when) {
    const sound = sounds.find((sound) => sound.node === this);
    if (sound) sound.stop = when;
    return stop.apply(this, arguments);
  };
}

async function wholeRun(browser, url) {
  const list = checklist({
    form: 'a form screen on the canvas is the picture function\'s drawing of its frame, at twice the size',
    beep: 'a beep is a square wave of its pitch, started and stopped at the tone\'s times',
    report: 'the report is offered as a download under its name, equal to the fixture byte for byte',
    credits: 'the credits on the canvas are the picture function\'s drawing of their frame',
    end: 'after the credits the page says the program has ended',
  });
  const page = await openPage(browser, path.join(out, 'whole-run'));
  try {
    await page.evaluateOnNewDocument(recordSounds);
    await loadPage(page, url);
    await page.evaluate(() => {
      const onTone = settings.onTone;
      window.tones = [];
      settings.onTone = (hz, atMs) => { tones.push({ hz, atMs }); onTone(hz, atMs); };
    });
    await type(page, RUN.toForm);
    await list.check('form', async () => {
      await waitForScreen(page, RUN.form, 60000);
      await sleep(300);  // the next field is drawn
      expect(await checkPicture(page, 'form') === 2, 'the canvas is not at twice the size');
    });
    await list.check('beep', async () => {
      // The Backspace in the empty first field: Beep(), 300 Hz for 200 ms.
      const { tones, sounds } = await page.evaluate(() => ({ tones, sounds: sounds.map(({ node, ...sound }) => sound) }));
      const on = tones.findIndex((tone) => tone.hz === 300), off = tones[on + 1];
      expect(on >= 0 && off && off.hz === 0, `the program's tones: ${JSON.stringify(tones)}`);
      expect(Math.abs(off.atMs - tones[on].atMs - 200) < 5, `the tone lasts ${off.atMs - tones[on].atMs} ms`);
      const played = sounds.filter((sound) => sound.frequency === 300);
      expect(played.length === 1 && played[0].type === 'square', `the page's sounds: ${JSON.stringify(sounds)}`);
      const length = played[0].stop - played[0].start;
      expect(Math.abs(length * 1000 - (off.atMs - tones[on].atMs)) < 1e-3, `the sound lasts ${length} s`);
    });
    await type(page, RUN.restOfForm);
    await list.check('report', async () => {
      await waitForScreen(page, RUN.instructions, 30000);
      await type(page, ' ');
      const report = fs.readFileSync(await page.downloaded(RUN.report, 10000));
      const wanted = fs.readFileSync(fixture);
      if (!report.equals(wanted)) {
        let at = 0;
        while (at < report.length && report[at] === wanted[at]) ++at;
        throw new Error(`${RUN.report} (${report.length} bytes) differs from ${path.basename(fixture)} ` +
          `(${wanted.length} bytes) from byte ${at} on`);
      }
    });
    await list.check('credits', async () => {
      await waitForScreen(page, RUN.credits, 10000);
      await sleep(400);  // the bands are under way
      await checkPicture(page, 'credits');
    });
    await list.check('end', async () => {
      await type(page, 'x');
      const end = await waitForEnd(page, 10000);
      expect(end.status === '0', `the page ended with status ${end.status}: ${end.line}`);
      expect(end.line.startsWith('smiapp has ended.'), `the page says: ${end.line}`);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// The keys the page gives the program or leaves to the browser, as it tells the browser.
const KEYS = [
  { key: 'ArrowUp', code: 'ArrowUp', taken: true },
  { key: 'Escape', code: 'Escape', taken: true },
  { key: 'é', code: 'Quote', taken: true },
  { key: 'q', code: 'KeyQ', altKey: true, taken: true },
  { key: 'F5', code: 'F5', taken: true },
  { key: 'F11', code: 'F11', taken: false },
  { key: 'r', code: 'KeyR', ctrlKey: true, taken: false },
  { key: 'v', code: 'KeyV', metaKey: true, taken: false },
  { key: 'Shift', code: 'ShiftLeft', shiftKey: true, taken: false },
];

async function stoppedRun(browser, url) {
  const list = checklist({
    keys: 'only the keys the program takes lose their browser action',
    stall: 'a stalled tab does not make virtual time jump',
    stop: 'Ctrl-C stops the run as Ctrl-Break, and the page says so',
    reload: 'a reload starts the program over',
  });
  const page = await openPage(browser, path.join(out, 'stopped-run'));
  try {
    await loadPage(page, url);
    await list.check('keys', async () => {
      const wrong = await page.evaluate((keys) => keys.filter(({ taken, ...init }) => {
        const event = new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
        return event.defaultPrevented !== taken;
      }).map(({ key, code }) => `${key} (${code})`), KEYS);
      expect(wrong.length === 0, `wrongly taken or left: ${wrong.join(', ')}`);
    });
    await list.check('stall', async () => {
      // The tab's thread is held for 2 s, as a debugger or a hidden tab would hold it.
      const before = await page.evaluate(() => {
        const virtual = settings._smiapp_now_ms(), start = performance.now();
        while (performance.now() - start < 2000) { /* held */ }
        return virtual;
      });
      await sleep(500);
      const ran = await page.evaluate(() => settings._smiapp_now_ms()) - before;
      expect(ran > 0 && ran < 1500, `virtual time ran ${ran.toFixed(0)} ms in the 2.5 s around a 2 s stall`);
    });
    await list.check('stop', async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('c');
      await page.keyboard.up('Control');
      const end = await waitForEnd(page, 10000);
      expect(end.status === '255', `the page ended with status ${end.status}: ${end.line}`);
      expect(end.line.startsWith('smiapp was stopped with Ctrl-Break.'), `the page says: ${end.line}`);
    });
    await list.check('reload', async () => {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => settings.running === true && settings.lastFrame !== null, { timeout: 20000 });
      const state = await page.evaluate(() => ({ status: document.body.dataset.status, now: settings._smiapp_now_ms() }));
      expect(state.status === undefined, `the reloaded page says it ended with status ${state.status}`);
      expect(state.now < 5000, `the reloaded program is ${state.now} ms into its run`);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// A name that starts with dots is offered like any other. The browser saves
// it as it sees fit (chromium trims the leading dots): the page's offer is the
// link's name, and the bytes are whatever the browser saved.
async function dottedBoardRun(browser, url) {
  const list = checklist({
    report: 'a board called ../etc is offered .._etc.APP for download, byte for byte the terminal\'s report',
  });
  const directory = path.join(out, 'dotted-board');
  const page = await openPage(browser, directory);
  try {
    await loadPage(page, url);
    await list.check('report', async () => {
      await type(page, RUN.toForm.replace('My BBS', '../etc') + RUN.restOfForm);
      await waitForScreen(page, 'send .._etc.APP to Ochre Vex', 90000);
      await type(page, ' ');
      const link = await page.waitForFunction(() => {
        const link = document.querySelector('#report a');
        return link && { download: link.download, text: link.textContent };
      }, { timeout: 10000 }).then((handle) => handle.jsonValue());
      expect(link.download === '.._etc.APP' && link.text === '.._etc.APP', `the page offers ${JSON.stringify(link)}`);
      for (const start = Date.now(); page.downloads().length === 0 && Date.now() - start < 10000;) await sleep(50);
      expect(page.downloads().length === 1, `the browser saved ${JSON.stringify(page.downloads())}`);
      const report = fs.readFileSync(path.join(directory, page.downloads()[0]));
      const wanted = fs.readFileSync(path.join(path.dirname(fixture), 'dotted-board.APP.expected'));
      expect(report.equals(wanted), `the download (${report.length} bytes) differs from the terminal's report ` +
        `(${wanted.length} bytes)`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

async function failedReport(browser, url) {
  const list = checklist({ error: 'a report that cannot be written ends the run with its runtime error on the page' });
  const page = await openPage(browser, path.join(out, 'failed-report'));
  try {
    await loadPage(page, url);
    await list.check('error', async () => {
      await page.evaluate((name) => settings.FS.mkdir(name), RUN.report);  // the name is taken by a directory
      await type(page, RUN.toForm + RUN.restOfForm + ' ');
      const end = await waitForEnd(page, 90000);
      expect(end.status !== '0' && end.status !== '255' && /^\d+$/.test(end.status), `the page ended with status ${end.status}`);
      expect(/^smiapp stopped: Runtime error \d{3} at .+\. Reload the page to start over\.$/.test(end.line),
        `the page says: ${end.line}`);
      expect(page.downloads().length === 0, `it offered ${page.downloads().join(', ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  let server = null, browser = null, url = null;
  try {
    ({ server, url } = await servePage(site));
    browser = await launchChromium(VIEWPORT);
    console.log(`${await browser.version()}, the page at ${url}`);
    await Promise.all([wholeRun(browser, url), dottedBoardRun(browser, url), stoppedRun(browser, url),
      failedReport(browser, url)]);
  } catch (error) {
    fail('the browser test could run', error);
  } finally {
    if (browser) await closeChromium(browser);
    if (server) server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
