// The web page in a real browser: Debian's chromium, headless, driven over its
// DevTools protocol, each run in a browser context of its own: a whole typed
// run (the report downloaded, the canvas against the picture function, the
// screen's text for screen readers), a run for a board whose report's name starts
// with dots, a run stopped with Ctrl-C and one with
// Ctrl-Break, a run whose report cannot be written, a run pasted, a run typed
// on a phone's on-screen keyboard, the picture at the window sizes people use,
// the page as it is shipped, the page installed and offline, the names the
// browser saves reports under, a phone upright and sideways with its keyboard
// up, and Ctrl-C and leaving the page once an answer is typed.
//
//   node page_test.js <site> <test site> <draw_frame> <fixture> <output directory>
//
// <site> holds the shipped page (index.html, smiapp.js, smiapp.wasm and the
// files that make it installable and keep it offline); <test site>
// the test's build of them (tools/PageTestHost.h), which the runs use;
// <draw_frame> is the native picture function (tools/draw_frame). Ends with
// "N passed, N failed", and a non-zero status on any failure; what a failed
// picture check saw is left in the output directory. The dotted board's report is checked against
// dotted-board.APP.expected beside <fixture>, the terminal's for the same answers.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { PNG } = require('pngjs');
const { servePage, launchChromium, closeChromium, openPage, loadPage, shownText, waitForScreen, waitForEnd, type,
  recordRows, RUN, PAGE_FILES, sleep } = require('./harness');

const [site, testSite, drawFrame, fixture, out] = process.argv.slice(2).map((argument) => path.resolve(argument));
if (!out) {
  console.error('usage: node page_test.js <site> <test site> <draw_frame> <fixture> <output directory>');
  process.exit(2);
}
// Room for the picture at twice its size, which fills 93 % of the height, so
// that the whole-number scaling is checked too.
const VIEWPORT = { width: 1600, height: 860 };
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

const nextPaint = (page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// Where the picture is and how it is drawn, in device pixels: the canvas on
// the screen, the canvas's own size, the window and the footer.
const layout = (page) => page.evaluate(() => {
  const ratio = devicePixelRatio, canvas = document.getElementById('screen'), footer = document.querySelector('footer');
  const box = (element) => {
    const rect = element.getBoundingClientRect();
    return { left: rect.left * ratio, top: rect.top * ratio, right: rect.right * ratio, bottom: rect.bottom * ratio,
      width: rect.width * ratio, height: rect.height * ratio };
  };
  return { canvas: box(canvas), drawn: { width: canvas.width, height: canvas.height }, footer: box(footer),
    footerCut: footer.scrollWidth > footer.clientWidth, window: { width: innerWidth * ratio, height: innerHeight * ratio } };
});

// The canvas against the native picture function's drawing of the frame the
// page says it shows. Shown at a whole-number scale, what the screen shows (a
// screenshot) is that drawing with each pixel a square of the scale's size;
// shrunk to its room, the canvas holds the drawing at the next whole number,
// pixel for pixel. Gives the layout it checked.
async function checkPicture(page, label) {
  await page.evaluate(() => smiappTest.hold());
  try {
    await nextPaint(page);  // whatever was drawn before the hold is on the screen
    const record = Buffer.from(await page.evaluate(() => Array.from(smiappTest.lastFrame)));
    const placed = await layout(page);
    const drawnAt = placed.drawn.width / WIDTH;
    expect(Number.isInteger(drawnAt) && placed.drawn.height === HEIGHT * drawnAt,
      `the canvas is drawn at ${placed.drawn.width}x${placed.drawn.height}, not ${WIDTH}x${HEIGHT} times a whole number`);
    const whole = Math.abs(placed.canvas.width - placed.drawn.width) < 0.5 &&
      Math.abs(placed.canvas.height - placed.drawn.height) < 0.5;
    const shot = PNG.sync.read(whole ? await (await page.$('#screen')).screenshot({ type: 'png' }) :
      Buffer.from((await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'))).split(',')[1], 'base64'));
    expect(shot.width === placed.drawn.width && shot.height === placed.drawn.height,
      `the ${whole ? 'screenshot' : 'canvas'} is ${shot.width}x${shot.height}, the canvas ${placed.drawn.width}x${placed.drawn.height}`);

    const recordFile = path.join(out, `${label}.frame`), pictureFile = path.join(out, `${label}.rgba`);
    fs.writeFileSync(recordFile, record);
    execFileSync(drawFrame, [recordFile, pictureFile]);
    const expected = fs.readFileSync(pictureFile);
    let differing = 0, first = null;
    const wanted = new PNG({ width: shot.width, height: shot.height });
    for (let y = 0; y < shot.height; ++y)
      for (let x = 0; x < shot.width; ++x) {
        const at = (y * shot.width + x) * 4, from = (Math.floor(y / drawnAt) * WIDTH + Math.floor(x / drawnAt)) * 4;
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
    return { ...placed, drawnAt, whole, scale: placed.canvas.width / WIDTH };
  } finally {
    await page.evaluate(() => smiappTest.release());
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

async function expectReport(page) {
  const report = fs.readFileSync(await page.downloaded(RUN.report, 10000));
  const wanted = fs.readFileSync(fixture);
  if (!report.equals(wanted)) {
    let at = 0;
    while (at < report.length && report[at] === wanted[at]) ++at;
    throw new Error(`${RUN.report} (${report.length} bytes) differs from ${path.basename(fixture)} ` +
      `(${wanted.length} bytes) from byte ${at} on`);
  }
}

// Code page 437 bytes and the characters a screen reader must be given for
// them: the blank of 0, lines, blocks, shades, a letter, the last blank.
const READER_GLYPHS = new Map([[0x00, ' '], [0xB3, '│'], [0xBA, '║'], [0xC4, '─'], [0xCD, '═'], [0xDB, '█'],
  [0xDC, '▄'], [0xDF, '▀'], [0xB0, '░'], [0xB1, '▒'], [0xB2, '▓'], [0x82, 'é'], [0xFF, '\u00a0']]);

async function wholeRun(browser, url) {
  const list = checklist({
    form: 'a form screen on the canvas is the picture function\'s drawing of its frame, at twice the size',
    reader: 'the screen\'s text is offered to screen readers, whole, and the rows that changed read out',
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
      const onTone = smiappTest.module.onTone;
      window.tones = [];
      smiappTest.module.onTone = (hz, atMs) => { tones.push({ hz, atMs }); onTone(hz, atMs); };
    });
    await type(page, RUN.toForm);
    await list.check('form', async () => {
      await waitForScreen(page, RUN.form, 60000);
      await sleep(300);  // the next field is drawn
      const { scale } = await checkPicture(page, 'form');
      expect(scale === 2, `the canvas is at ${scale} times the size`);
    });
    await list.check('reader', async () => {
      // The last frame and the text offered with it, taken together.
      const { record, text } = await page.evaluate(() =>
        ({ record: Array.from(smiappTest.lastFrame), text: document.getElementById('screen-text').textContent }));
      const rows = text.split('\n'), recorded = recordRows(record);
      expect(rows.length === 25 && rows.every((row) => [...row].length === 80),
        `the text has ${rows.length} rows of ${rows.map((row) => [...row].length)} characters`);
      const wrong = [], seen = new Set();
      recorded.forEach((bytes, row) => [...rows[row]].forEach((character, column) => {
        const byte = bytes[column];
        const wanted = byte >= 0x20 && byte < 0x7F ? String.fromCharCode(byte) : READER_GLYPHS.get(byte);
        if (wanted !== undefined) seen.add(byte);
        if (wanted !== undefined && character !== wanted) wrong.push(`${character} for 0x${byte.toString(16)} at ${row}:${column}`);
      }));
      expect(wrong.length === 0, `the text is wrong: ${wrong.slice(0, 10).join(', ')}`);
      expect([...seen].some((byte) => byte >= 0x80), 'the form shows no character beyond ASCII to check');
      const told = 'Enter your alias as SysOp: Sysop';  // the row of the last answer, in words
      await page.waitForFunction((told) => document.getElementById('screen-changes').textContent.includes(told),
        { timeout: 3000 }, told).catch(async () => {
        throw new Error(`the changes read out are: ${await page.evaluate(() =>
          document.getElementById('screen-changes').innerText)}`);
      });
      const live = await page.evaluate(() => {
        const region = document.getElementById('screen-changes');
        return { polite: region.getAttribute('aria-live'), text: region.textContent };
      });
      expect(live.polite === 'polite', `the changes are in a region that is aria-live="${live.polite}"`);
      expect(!/[\u2500-\u259f]/.test(live.text), `the changes read out have the screen's drawing in them: ${live.text}`);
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
      await expectReport(page);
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

const nowMs = (page) => page.evaluate(() => smiappTest.module._smiapp_now_ms());

async function pressWithCtrl(page, key) {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

async function stoppedRun(browser, url) {
  const list = checklist({
    keys: 'only the keys the program takes lose their browser action',
    stall: 'a stalled tab does not make virtual time jump',
    stop: 'Ctrl-C stops the run as Ctrl-Break, and the page says it was Ctrl-C',
    reload: 'a reload starts the program over',
    break: 'Ctrl-Break stops the run, and the page says it was Ctrl-Break',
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
        const virtual = smiappTest.module._smiapp_now_ms(), start = performance.now();
        while (performance.now() - start < 2000) { /* held */ }
        return virtual;
      });
      await sleep(500);
      const ran = await nowMs(page) - before;
      expect(ran > 0 && ran < 1500, `virtual time ran ${ran.toFixed(0)} ms in the 2.5 s around a 2 s stall`);
    });
    await list.check('stop', async () => {
      await pressWithCtrl(page, 'c');
      const end = await waitForEnd(page, 10000);
      expect(end.status === '255', `the page ended with status ${end.status}: ${end.line}`);
      expect(end.line.startsWith('smiapp was stopped with Ctrl-C.'), `the page says: ${end.line}`);
    });
    await list.check('reload', async () => {
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => smiappTest.module && smiappTest.module.running === true &&
        smiappTest.lastFrame !== null, { timeout: 20000 });
      const state = await page.evaluate(() => ({ status: document.body.dataset.status, now: smiappTest.module._smiapp_now_ms() }));
      expect(state.status === undefined, `the reloaded page says it ended with status ${state.status}`);
      expect(state.now < 5000, `the reloaded program is ${state.now} ms into its run`);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
    await list.check('break', async () => {
      await pressWithCtrl(page, 'Pause');
      const end = await waitForEnd(page, 10000);
      expect(end.status === '255', `the page ended with status ${end.status}: ${end.line}`);
      expect(end.line.startsWith('smiapp was stopped with Ctrl-Break.'), `the page says: ${end.line}`);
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
    saved: 'the footer names the file as the browser saved it, without the leading dots',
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
    await list.check('saved', async () => {
      const footer = await page.evaluate(() => document.querySelector('footer').innerText);
      expect(footer.includes(`saves as ${page.downloads()[0]}.`), `the browser saved ${page.downloads()[0]}; the footer says: ${footer}`);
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
      await page.evaluate((name) => smiappTest.module.FS.mkdir(name), RUN.report);  // the name is taken by a directory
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

// Pastes `text` as a user does: the clipboard holds it, and Ctrl-V, which
// the page leaves to the browser, pastes it.
async function paste(page, text) {
  await page.evaluate((text) => navigator.clipboard.writeText(text), text);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV', { commands: ['Paste'] });
  await page.keyboard.up('Control');
}

async function pastedRun(browser, url) {
  const list = checklist({
    paste: 'pasted answers type a key a character and one Enter a line end, CR LF or LF, and make the fixture\'s report',
  });
  const page = await openPage(browser, path.join(out, 'pasted-run'));
  try {
    await page.browserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await loadPage(page, url);
    await list.check('paste', async () => {
      const [opening, answers] = RUN.toForm.split(/(?<=\x08)/);  // the opening keys and the Backspace, typed
      await type(page, opening);
      // Line ends of both kinds, and characters the program has no key for,
      // which type nothing: a character outside code page 437 and a control character.
      await paste(page, answers.replace('\r', '\n').replace(/\r/g, '\r\n').replace('BBS', 'BBS\u2603\x07'));
      await waitForScreen(page, RUN.form, 30000);
      await paste(page, RUN.restOfForm.replace(/\r/g, '\r\n'));
      await waitForScreen(page, RUN.instructions, 30000);
      await type(page, ' ');
      await expectReport(page);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// A phone: a touch screen, no keyboard until a tap brings one up.
const PHONE = { width: 412, height: 860, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

async function touchRun(browser, url) {
  const list = checklist({
    tap: 'a tap on the picture focuses a field for the on-screen keyboard',
    typed: 'what an on-screen keyboard types reaches the program, a composed word once',
  });
  const page = await openPage(browser, path.join(out, 'touch-run'));
  try {
    await page.setViewport(PHONE);
    await loadPage(page, url);
    await list.check('tap', async () => {
      const box = await (await page.$('#screen')).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      const focused = await page.evaluate(() => ({ tag: document.activeElement.tagName,
        editable: document.activeElement.matches('textarea:not([readonly]):not([disabled]), input:not([readonly])') }));
      expect(focused.editable, `a tap focuses a ${focused.tag}, no field for the keyboard`);
    });
    await list.check('typed', async () => {
      // Text as on-screen keyboards insert it: a character at a time, a
      // committed word, a word composed and then committed.
      const cdp = await page.createCDPSession();
      const insert = (text) => cdp.send('Input.insertText', { text });
      for (const character of '123456') await insert(character);
      await page.keyboard.press('Backspace');  // an on-screen keyboard's Backspace is a key
      await insert('My BBS');
      await insert('\n');
      for (const character of '555-0100\n') await insert(character);
      await cdp.send('Input.imeSetComposition', { text: 'Sys', selectionStart: 3, selectionEnd: 3 });
      await cdp.send('Input.imeSetComposition', { text: 'Sysop', selectionStart: 5, selectionEnd: 5 });
      await insert('Sysop');
      await insert('\n');
      await waitForScreen(page, RUN.form, 30000);
      await sleep(300);
      const left = await page.evaluate(() => document.activeElement.value);
      expect(left === '', `the field kept ${JSON.stringify(left)}`);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// Names the page may offer, and whether the browser saves each under another:
// the footer names the file the browser saved, and only where it differs.
const OFFERED_NAMES = ['My_BBS.APP', '...APP', '.._etc.APP', 'What?.APP', 'A:B*C.APP', 'Caf\u00e9.APP'];

async function offeredNames(browser, url) {
  const list = checklist({ names: `the footer names the file as the browser saves it, offered ${OFFERED_NAMES.join(' ')}` });
  const page = await openPage(browser, path.join(out, 'offered-names'));
  try {
    await loadPage(page, url);
    await list.check('names', async () => {
      const wrong = [];
      for (const name of OFFERED_NAMES) {
        const before = page.downloads().length;
        await page.evaluate((name) => smiappTest.module.onReport(name, new Uint8Array([0x41, 0x0d, 0x0a])), name);
        for (const start = Date.now(); page.downloads().length === before && Date.now() - start < 10000;) await sleep(50);
        const saved = page.downloads()[before];
        const footer = await page.evaluate(() => document.getElementById('report').textContent);
        const named = saved === name ? ` Your report: ${name}.` : ` Your report: ${name}, which your browser saves as ${saved}.`;
        if (footer !== named) wrong.push(`${name}, saved as ${saved}: "${footer}"`);
      }
      expect(wrong.length === 0, `the footer is wrong for ${wrong.join('; ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// The cursor's row in the last frame, and where it and the part of the page
// that shows (the visual viewport) are, in CSS pixels.
const cursorPlace = (page) => page.evaluate((rows) => {
  const record = smiappTest.lastFrame, cursor = 16 + 4000;  // after the number, the time and the text
  const row = record[cursor + 4] | record[cursor + 5] << 8, visible = record[cursor + 10] === 1;
  const box = document.getElementById('screen').getBoundingClientRect();
  const top = box.top + row * box.height / rows;
  return { row, visible, top, bottom: top + box.height / rows, pictureTop: box.top,
    shownTop: visualViewport.offsetTop, shownBottom: visualViewport.offsetTop + visualViewport.height };
}, 25);
function expectCursorShows(place) {
  expect(place.visible, 'the frame shows no cursor');
  expect(place.top >= place.shownTop - 0.5 && place.bottom <= place.shownBottom + 0.5,
    `the cursor's row ${place.row} is at ${place.top.toFixed(1)} to ${place.bottom.toFixed(1)}, ` +
    `what shows from ${place.shownTop} to ${place.shownBottom}`);
}
// A phone's keyboard coming up over the page, as most browsers show it: only
// the visual viewport shrinks. Headless chromium has no keyboard, so its
// height is given, and its resize told, as a keyboard would.
const keyboardUp = (page, leaves) => page.evaluate((leaves) => {
  Object.defineProperty(visualViewport, 'height', { configurable: true, get: () => leaves });
  visualViewport.dispatchEvent(new Event('resize'));
}, leaves);
const keyboardDown = (page) => page.evaluate(() => {
  delete visualViewport.height;
  visualViewport.dispatchEvent(new Event('resize'));
});

// A phone, upright and sideways, and what its keyboard leaves of the page.
const PHONES = [
  { name: 'upright', width: 390, height: 844, leaves: 400 },
  { name: 'sideways', width: 844, height: 390, leaves: 180 },
];

async function phoneRun(browser, url) {
  const list = checklist({
    keys: 'on a phone the footer names the keys it has: + and - for numbers, no arrows, no PgUp, no Ctrl-C',
    ...Object.fromEntries(PHONES.flatMap(({ name, width, height, leaves }) => [
      [`${name} picture`, `${name} at ${width}x${height} the whole picture shows, ` +
        (width < height ? 'its top in the top quarter, with a line that suggests turning the phone' : 'and no line about turning')],
      [`${name} keyboard`, `${name}, with a keyboard that leaves ${width}x${leaves} of the page, the cursor's row shows`],
      [`${name} shrunk`, `${name}, with a keyboard that shrinks the page to ${width}x${leaves}, the cursor's row shows`],
    ])),
  });
  const page = await openPage(browser, path.join(out, 'phone-run'));
  const phone = ({ width, height }) => page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  try {
    await phone(PHONES[0]);
    await loadPage(page, url);
    await list.check('keys', async () => {
      const footer = await page.evaluate(() => document.querySelector('footer').innerText);
      expect(/\+ and - change numbers/.test(footer) && !/[\u2191\u2193]|PgUp|PgDn|Ctrl-C/.test(footer), `the footer says: ${footer}`);
    });
    // The last field of the first form, far down the screen.
    await type(page, RUN.toForm + RUN.restOfForm.split('\r').slice(0, 14).join('\r') + '\r');
    await page.waitForFunction(() => smiappTest.lastFrame && smiappTest.lastFrame[16 + 4000 + 4] >= 15 &&
      smiappTest.lastFrame[16 + 4000 + 10] === 1, { timeout: 30000 })
      .catch(() => { throw new Error('the cursor did not come to the first form\'s last rows'); });
    for (const size of PHONES) {
      await list.check(`${size.name} picture`, async () => {
        await phone(size);
        await nextPaint(page);
        const shown = await layout(page), turn = await page.evaluate(() => {
          const line = document.getElementById('turn');
          if (!line) return { shown: false, text: '' };
          return { shown: line.getClientRects().length > 0, text: line.innerText, bottom: line.getBoundingClientRect().bottom };
        });
        const { canvas, window } = shown;
        expect(canvas.left >= -0.5 && canvas.top >= -0.5 && canvas.right <= window.width + 0.5 &&
          canvas.bottom <= shown.footer.top + 0.5, `the picture at ${JSON.stringify(canvas)} is not whole above the footer`);
        if (size.width < size.height) {
          expect(canvas.top <= window.height / 4, `the picture's top is at ${canvas.top} of ${window.height}`);
          expect(turn.shown && /sideways/.test(turn.text) && turn.bottom <= shown.footer.top + 0.5,
            `the line about turning: ${JSON.stringify(turn)}`);
        } else {
          expect(!turn.shown, `sideways, the page says: ${turn.text}`);
        }
      });
      await list.check(`${size.name} keyboard`, async () => {
        await keyboardUp(page, size.leaves);
        await nextPaint(page);
        expectCursorShows(await cursorPlace(page));
        await keyboardDown(page);
        await nextPaint(page);
        const back = await cursorPlace(page), wanted = (await layout(page)).canvas.top;
        expect(Math.abs(back.pictureTop - wanted) < 0.5, 'the picture did not come back once the keyboard went');
      });
      await list.check(`${size.name} shrunk`, async () => {
        await phone({ width: size.width, height: size.leaves });
        await nextPaint(page);
        expectCursorShows(await cursorPlace(page));
        await phone(size);
      });
    }
    expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
  } catch (error) {
    list.abandon(error);
  }
}

// The footer's line, as it shows.
const footerLine = (page) => page.evaluate(() => document.querySelector('footer').innerText);
const ASKS = 'Ctrl-C again stops, any other key goes on.';
// The age the first form shows, a number that + changes.
const shownAge = async (page) => (/Enter your age:\s+(\d+)/.exec(await shownText(page)) || [])[1];

// Gives what leaves `page` as a user would, by reloading it: it resolves to
// whether the page stayed, and the questions the browser asked (each answered
// "stay").
function leaving(page) {
  const dialogs = [];
  page.on('dialog', (dialog) => { dialogs.push(dialog.type()); dialog.dismiss(); });
  const stays = () => page.evaluate(() => window.stayed === true).catch(() => null);  // null while it goes
  return async () => {
    const asked = dialogs.length;
    await page.evaluate(() => { window.stayed = true; });
    await page.evaluate(() => location.reload()).catch(() => {});
    // Until the browser asked, or another page is there.
    for (const start = Date.now(); dialogs.length === asked && await stays() !== false && Date.now() - start < 10000;)
      await sleep(50);
    await sleep(200);
    return { stayed: await stays() === true, asked: dialogs.slice(asked) };
  };
}

async function answeredRun(browser, url) {
  const list = checklist({
    unasked: 'before an answer is typed the page is left without a question, a key typed on the logo is no answer',
    asks: 'once an answer is typed Ctrl-C asks in the footer and the run goes on, and leaving the page asks',
    goesOn: 'while it asks any other key ends the question and is typed; a Ctrl-C after 3 s asks anew',
    stops: 'a second Ctrl-C within 3 s stops the run as Ctrl-C, and then the page is left without a question',
  });
  const page = await openPage(browser, path.join(out, 'answered-run'));
  const leave = leaving(page);
  try {
    await loadPage(page, url);
    await list.check('unasked', async () => {
      await type(page, '1');  // on the logo, which shows no cursor
      const left = await leave();
      expect(!left.stayed && left.asked.length === 0, `the page ${left.stayed ? 'stayed' : 'reloaded'}, asked ${left.asked}`);
      await page.waitForFunction(() => window.smiappTest && smiappTest.module && smiappTest.module.running === true,
        { timeout: 20000 });
    });
    await type(page, RUN.toForm);
    await waitForScreen(page, RUN.form, 60000);
    await sleep(300);
    await list.check('asks', async () => {
      const age = await shownAge(page);
      await type(page, '+');  // an answer: the age, one more
      await page.waitForFunction((age) => new RegExp(`Enter your age:\\s+${Number(age) + 1}\\b`)
        .test(document.getElementById('screen-text').textContent), { timeout: 5000 }, age);
      await pressWithCtrl(page, 'c');
      await sleep(500);
      const line = await footerLine(page), status = await page.evaluate(() => document.body.dataset.status);
      expect(status === undefined, `the run ended with status ${status}: ${line}`);
      expect(line.includes(ASKS), `the footer says: ${line}`);
      const left = await leave();
      expect(left.stayed && left.asked.join() === 'beforeunload', `the page ${left.stayed ? 'stayed' : 'reloaded'}, asked ${left.asked}`);
    });
    await list.check('goesOn', async () => {
      await page.waitForFunction((asks) => !document.querySelector('footer').innerText.includes(asks), { timeout: 5000 }, ASKS);
      await pressWithCtrl(page, 'c');
      const age = await shownAge(page);
      await type(page, '+');
      await page.waitForFunction((age) => new RegExp(`Enter your age:\\s+${Number(age) + 1}\\b`)
        .test(document.getElementById('screen-text').textContent), { timeout: 5000 }, age)
        .catch(() => { throw new Error(`the + was not typed: the age is ${age}`); });
      const line = await footerLine(page);
      expect(!line.includes(ASKS), `after another key the footer says: ${line}`);
      await pressWithCtrl(page, 'c');
      await sleep(3300);
      const lapsed = await footerLine(page);
      expect(!lapsed.includes(ASKS), `3 s after Ctrl-C the footer says: ${lapsed}`);
      await pressWithCtrl(page, 'c');
      await sleep(500);
      const status = await page.evaluate(() => document.body.dataset.status), again = await footerLine(page);
      expect(status === undefined && again.includes(ASKS), `a Ctrl-C 3 s after the last: status ${status}, the footer says: ${again}`);
    });
    await list.check('stops', async () => {
      await pressWithCtrl(page, 'c');
      const end = await waitForEnd(page, 10000);
      expect(end.status === '255', `the page ended with status ${end.status}: ${end.line}`);
      expect(end.line.startsWith('smiapp was stopped with Ctrl-C.'), `the page says: ${end.line}`);
      const left = await leave();
      expect(!left.stayed && left.asked.length === 0, `the page ${left.stayed ? 'stayed' : 'reloaded'}, asked ${left.asked}`);
    });
    expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
  } catch (error) {
    list.abandon(error);
  }
}

// The window sizes people use, from a small laptop's to 4K, and a high-density screen.
const SIZES = [
  { width: 640, height: 480, whole: false },
  { width: 1280, height: 720, whole: false },
  { width: 1920, height: 1080, whole: false },
  { width: 3840, height: 2160, whole: true },
  { width: 1280, height: 720, deviceScaleFactor: 2, whole: false },
];
const sizeName = ({ width, height, deviceScaleFactor }) =>
  `${width}x${height}${deviceScaleFactor ? ` at ${deviceScaleFactor} device pixels a pixel` : ''}`;

async function sizesRun(browser, url) {
  const list = checklist(Object.fromEntries(SIZES.map((size) => [sizeName(size),
    `at ${sizeName(size)} the whole picture and footer show, the picture fills 90 % of the limiting side, ` +
    (size.whole ? 'at a whole-number scale' : 'drawn at the next whole number and shrunk')])));
  const page = await openPage(browser, path.join(out, 'sizes'));
  try {
    await loadPage(page, url);
    for (const size of SIZES)
      await list.check(sizeName(size), async () => {
        const { whole, ...viewport } = size;
        await page.setViewport({ deviceScaleFactor: 1, ...viewport });
        await nextPaint(page);
        const shown = await checkPicture(page, `size-${sizeName(size).replace(/ /g, '-')}`);
        const { canvas, footer, window } = shown;
        const inside = (box) => box.left >= -0.5 && box.top >= -0.5 && box.right <= window.width + 0.5 &&
          box.bottom <= window.height + 0.5;
        expect(inside(canvas) && canvas.bottom <= footer.top + 0.5,
          `the picture at ${JSON.stringify(canvas)} is not wholly in the window above the footer`);
        expect(inside(footer) && !shown.footerCut, `the footer at ${JSON.stringify(footer)} is cut off`);
        const fills = Math.max(canvas.width / window.width, canvas.height / window.height);
        expect(fills >= 0.9, `the picture fills ${(fills * 100).toFixed(1)} % of the limiting side`);
        expect(Math.abs(canvas.width / canvas.height - WIDTH / HEIGHT) < 0.01,
          `the picture is ${canvas.width}x${canvas.height}, not in the shape of ${WIDTH}x${HEIGHT}`);
        expect(shown.whole === whole, `the picture is shown at ${shown.scale.toFixed(3)} times, ` +
          `drawn at ${shown.drawnAt}`);
        if (!whole)
          expect(shown.drawnAt === Math.ceil(shown.scale),
            `shown at ${shown.scale.toFixed(3)} times, the picture is drawn at ${shown.drawnAt}, not the next whole number`);
      });
    expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
  } catch (error) {
    list.abandon(error);
  }
}

// Reloads the page and waits, as loadPage does, for its program to run.
async function reloadPage(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => smiappTest.module && smiappTest.module.running === true &&
    document.getElementById('screen-text').textContent !== '', { timeout: 20000 });
}

// The page's service worker and its cache: the cache's names, and the bytes
// of each file kept in the page's cache, by path.
const kept = (page) => page.evaluate(async () => {
  const names = await caches.keys(), files = {};
  for (const name of names) {
    const cache = await caches.open(name);
    for (const request of await cache.keys())
      files[new URL(request.url).pathname] = (await (await cache.match(request)).arrayBuffer()).byteLength;
  }
  return { names, files };
});
const isTestBuild = (page) => page.evaluate(() => typeof smiappTest.module._smiapp_now_ms === 'function');

// A page loaded once runs again with no network, and a new build at the same
// address replaces what it kept. The shipped build is loaded first, then the
// test's build is served in its place, as a new build would be.
async function offlineRun(browser, url, served, shippedSite) {
  const list = checklist({
    installable: 'chromium finds the page installable: its manifest, its icons and its service worker',
    kept: 'once loaded, every file of the page is kept, in one cache',
    rebuilt: 'a new build at the same address replaces that cache at the next load, and the load after shows it',
    offline: 'with no network a reload starts the page again, and a whole run writes the report',
    saved: 'once the report is offered, leaving the page asks nothing, though answers were typed',
  });
  const page = await openPage(browser, path.join(out, 'offline-run'));
  const leave = leaving(page);
  try {
    served.serve(shippedSite);
    await list.check('installable', async () => {
      // Not in a context of its own: chromium installs nothing from those, as from an incognito window.
      const usual = await browser.defaultBrowserContext().newPage();
      try {
        await usual.goto(url, { waitUntil: 'load' });
        await usual.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 })
          .catch(() => { throw new Error('no service worker took the page'); });
        const { installabilityErrors } = await (await usual.createCDPSession()).send('Page.getInstallabilityErrors');
        expect(installabilityErrors.length === 0, `chromium says: ${JSON.stringify(installabilityErrors)}`);
      } finally {
        await usual.close();
      }
    });
    await loadPage(page, url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 })
      .catch(() => { throw new Error('no service worker took the page'); });
    const first = await kept(page);
    await list.check('kept', async () => {
      expect(first.names.length === 1, `the caches are ${JSON.stringify(first.names)}`);
      const missing = Object.entries(PAGE_FILES).filter(([, file]) => file !== 'service-worker.js')
        .filter(([served, file]) => first.files[served] !== fs.statSync(path.join(shippedSite, file)).size)
        .map(([served]) => served);
      expect(missing.length === 0, `not kept whole: ${missing.join(', ')}; kept ${JSON.stringify(first.files)}`);
    });
    await list.check('rebuilt', async () => {
      served.serve(testSite);
      await reloadPage(page);
      expect(!await isTestBuild(page), 'the reload after the new build came already showed it, not the kept page');
      await page.waitForFunction(async (old) => {
        const names = await caches.keys();
        return names.length === 1 && names[0] !== old && navigator.serviceWorker.controller !== null;
      }, { timeout: 20000 }, first.names[0]).catch(async () => {
        throw new Error(`the caches are ${JSON.stringify((await kept(page)).names)}, the first was ${first.names[0]}`);
      });
      await reloadPage(page);
      expect(await isTestBuild(page), 'the load after the new build was kept shows the old one');
    });
    await list.check('offline', async () => {
      served.offline();
      await page.setOfflineMode(true);
      await reloadPage(page);
      expect(await isTestBuild(page), 'offline, the page is the old build');
      await type(page, RUN.toForm);
      await waitForScreen(page, RUN.form, 60000);
      await type(page, RUN.restOfForm);  // while the form shows its cursor: answers
      await waitForScreen(page, RUN.instructions, 90000);
      await type(page, ' ');
      await expectReport(page);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
    await list.check('saved', async () => {
      const left = await leave();
      expect(!left.stayed && left.asked.length === 0, `the page ${left.stayed ? 'stayed' : 'reloaded'}, asked ${left.asked}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

// What smiapp.js offers and asks of its page: the functions it exports and
// the callbacks on the module it calls.
function moduleSurface(directory) {
  const script = fs.readFileSync(path.join(directory, 'smiapp.js'), 'utf8');
  const names = (pattern) => new Set([...script.matchAll(pattern)].map((match) => match[1]));
  return { exports: names(/Module\["(_\w+)"\]/g), callbacks: names(/Module\.(on[A-Z]\w*)/g) };
}

async function shippedPage(browser, url) {
  const list = checklist({
    hooks: 'the shipped page exports no function and calls no callback of the test\'s build, and runs',
  });
  const page = await openPage(browser, path.join(out, 'shipped'));
  try {
    await list.check('hooks', async () => {
      const shipped = moduleSurface(site), test = moduleSurface(testSite);
      const hooks = ['_smiapp_now_ms', 'onFrameRecord'];
      expect(hooks.every((name) => test.exports.has(name) || test.callbacks.has(name)),
        `the test's build has not all of ${hooks.join(', ')}: look for what it exports anew`);
      const carried = hooks.filter((name) => shipped.exports.has(name) || shipped.callbacks.has(name));
      expect(carried.length === 0, `the shipped smiapp.js has ${carried.join(', ')}`);
      await loadPage(page, url);
      await type(page, '1');
      await sleep(500);
      const state = await page.evaluate(() => ({ lastFrame: smiappTest.lastFrame, status: document.body.dataset.status }));
      expect(state.lastFrame === null && state.status === undefined, `the shipped page: ${JSON.stringify(state)}`);
      expect(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
  } catch (error) {
    list.abandon(error);
  }
}

(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const servers = [];
  let browser = null;
  try {
    const shipped = await servePage(site), tested = await servePage(testSite);
    servers.push(shipped.server, tested.server);
    browser = await launchChromium(VIEWPORT);
    console.log(`${await browser.version()}, the page at ${shipped.url}, the test's build at ${tested.url}`);
    // Two rounds, so that no run's timing suffers from too many beside it.
    await Promise.all([wholeRun(browser, tested.url), stoppedRun(browser, tested.url), failedReport(browser, tested.url),
      dottedBoardRun(browser, tested.url), pastedRun(browser, tested.url)]);
    const replaced = await servePage(site);
    servers.push(replaced.server);
    await Promise.all([sizesRun(browser, tested.url), touchRun(browser, tested.url), shippedPage(browser, shipped.url),
      offlineRun(browser, replaced.url, replaced, site), offeredNames(browser, tested.url)]);
    await Promise.all([phoneRun(browser, tested.url), answeredRun(browser, tested.url)]);
  } catch (error) {
    fail('the browser test could run', error);
  } finally {
    if (browser) await closeChromium(browser);
    for (const server of servers) server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
