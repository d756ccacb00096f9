// What the web page costs the browser: the CPU of chromium's processes while
// the page waits at a form for a key (the cursor blinking, over 5 s), while the
// credits' bands emerge (colours changing on every frame, their first 1.5 s)
// and once they have settled (5 s), in headless chromium with software
// drawing, the picture at twice its size. Each figure is printed beside its
// goal, and beside this browser's floor: the renderer of a page that does
// nothing but draw the same scan lines onto a canvas like the page's, at the
// same moments. What the page spends above the floor is its own.
//
//   node web_page_cpu.js <site>
'use strict';
const path = require('path');
const { servePage, launchChromium, closeChromium, openPage, loadPage, waitForScreen, type, RUN, sleep } =
  require('../tests/host/web/browser/harness');


async function cpuSeconds(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo;
}

// The CPU of chromium's processes, each as a share of one core, while
// `during` runs and for at least `seconds`: the busiest renderer (the page's;
// the others are the browser's own pages), and the browser's other processes.
async function shares(cdp, seconds, during = () => sleep(seconds * 1000)) {
  const before = new Map((await cpuSeconds(cdp)).map((process) => [process.id, process.cpuTime]));
  const start = performance.now();
  await during();
  const left = seconds * 1000 - (performance.now() - start);
  if (left > 0) await sleep(left);
  const wall = (performance.now() - start) / 1000;
  const after = await cpuSeconds(cdp);
  const share = (process) => 100 * (process.cpuTime - (before.get(process.id) || 0)) / wall;
  const of = (type) => after.filter((process) => process.type === type).reduce((sum, process) => sum + share(process), 0);
  return {
    renderer: Math.max(...after.filter((process) => process.type === 'renderer').map(share)),
    browser: of('browser'), gpu: of('GPU'), all: after.reduce((sum, process) => sum + share(process), 0),
  };
}

// Runs in the page before its own scripts: notes each drawing onto the shown
// canvas (the picture's first scan line, how many, the canvas's size) from
// the time `pageDraws.start()` was called.
function noteDraws() {
  const draws = window.pageDraws = { from: 0, seen: [] };
  draws.start = () => { draws.seen = []; draws.from = performance.now(); };
  const drawImage = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    if (this.canvas.id === 'screen' && args.length === 9)
      draws.seen.push({ at: performance.now() - draws.from, first: args[2], lines: args[4], width: this.canvas.width,
        height: this.canvas.height, shown: [this.canvas.style.width, this.canvas.style.height] });
    return drawImage.apply(this, args);
  };
}

// A stretch of the page: its CPU and the drawings it made.
async function measure(cdp, page, label, seconds, goal) {
  await page.evaluate(() => pageDraws.start());
  const cpu = await shares(cdp, seconds);
  const draws = await page.evaluate(() => pageDraws.seen);
  return { label, seconds, goal, cpu, draws };
}

// The floor's page: a canvas and nothing else. It draws what the page drew,
// the way the page draws (the lines written into a picture at its own size,
// then drawn enlarged onto the canvas), each at its moment.
const FLOOR_PAGE = `<!doctype html><html><head><style>html, body { margin: 0; height: 100%; background: #000; }
  body { display: flex; align-items: center; justify-content: center; } canvas { display: block; }</style></head>
  <body><canvas id="screen"></canvas></body></html>`;
function replay(draws) {
  const WIDTH = 720, HEIGHT = 400;
  const canvas = document.getElementById('screen'), context = canvas.getContext('2d');
  const picture = document.createElement('canvas');
  [picture.width, picture.height] = [WIDTH, HEIGHT];
  const pictureContext = picture.getContext('2d'), image = pictureContext.createImageData(WIDTH, HEIGHT);
  const start = performance.now();
  let next = 0, shade = 0;
  return new Promise((resolve) => {
    const drawDue = () => {
      for (; next < draws.length && draws[next].at <= performance.now() - start; ++next) {
        const { first, lines, width, height, shown } = draws[next];
        if (canvas.width !== width || canvas.height !== height) [canvas.width, canvas.height] = [width, height];
        [canvas.style.width, canvas.style.height] = shown;
        image.data.fill(++shade & 0xFF, first * WIDTH * 4, (first + lines) * WIDTH * 4);
        pictureContext.putImageData(image, 0, 0, 0, first, WIDTH, lines);
        context.imageSmoothingEnabled = false;
        const enlarged = width / WIDTH;
        context.drawImage(picture, 0, first, WIDTH, lines, 0, first * enlarged, width, lines * enlarged);
      }
      if (next === draws.length) return resolve();
      setTimeout(drawDue, Math.max(0, draws[next].at - (performance.now() - start)));
    };
    drawDue();
  });
}

async function floorOf(browser, cdp, stretch) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setContent(FLOOR_PAGE);
    await sleep(1000);
    return await shares(cdp, stretch.seconds, () => page.evaluate(replay, stretch.draws));
  } finally {
    await context.close();
  }
}

function print(stretch, floor) {
  const { cpu } = stretch;
  console.log(`${stretch.label}: the page's renderer ${cpu.renderer.toFixed(1)} % of a core ` +
    `(goal <= ${stretch.goal} %: ${cpu.renderer <= stretch.goal ? 'met' : 'MISSED'}), ` +
    `${(stretch.draws.length / stretch.seconds).toFixed(1)} drawings/s; floor ${floor.renderer.toFixed(1)} %. ` +
    `Browser process ${cpu.browser.toFixed(1)} %, GPU process ${cpu.gpu.toFixed(1)} %, ` +
    `all of chromium ${cpu.all.toFixed(1)} %`);
}

(async () => {
  const site = path.resolve(process.argv[2] || 'build-web');
  const { server, url } = await servePage(site);
  const browser = await launchChromium({ width: 1600, height: 860 });
  try {
    const cdp = await browser.target().createCDPSession();
    const page = await openPage(browser, path.join(site, 'bench-downloads'));
    await page.evaluateOnNewDocument(noteDraws);
    await loadPage(page, url);
    await type(page, RUN.toForm);
    await waitForScreen(page, RUN.form, 60000);
    await sleep(1000);
    const stretches = [await measure(cdp, page, 'waiting at a form for a key', 5, 1)];
    await type(page, RUN.restOfForm);
    await waitForScreen(page, RUN.instructions, 30000);
    await type(page, ' ');
    await waitForScreen(page, RUN.credits, 10000);
    stretches.push(await measure(cdp, page, 'the credits while their bands emerge', 1.5, 8));
    await sleep(1500);
    stretches.push(await measure(cdp, page, 'the credits settled', 5, 1));
    // The floors run with the page gone, so that theirs is the busy renderer.
    await page.browserContext().close();
    for (const stretch of stretches) print(stretch, await floorOf(browser, cdp, stretch));
  } finally {
    await closeChromium(browser);
    server.close();
  }
})().catch((error) => {
  console.error(`web_page_cpu: ${error.message}`);
  process.exit(1);
});
