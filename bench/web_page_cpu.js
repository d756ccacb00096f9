// What the web page costs the browser: the CPU of chromium's processes while
// the page waits at a form for a key (the cursor blinking, over 5 s), while the
// credits' bands emerge (colours changing on every frame, their first 1.5 s)
// and once they have settled (5 s), in headless chromium with software
// drawing, the picture at twice its size. Each figure is printed beside its goal.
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

// Each process's share of one core over the next `seconds`. The page's
// renderer is the busiest one; the others are the browser's own pages.
async function measure(cdp, label, seconds, goal) {
  const before = new Map((await cpuSeconds(cdp)).map((process) => [process.id, process.cpuTime]));
  const start = performance.now();
  await sleep(seconds * 1000);
  const after = await cpuSeconds(cdp);
  const wall = (performance.now() - start) / 1000;
  const share = (process) => 100 * (process.cpuTime - (before.get(process.id) || 0)) / wall;
  const renderers = after.filter((process) => process.type === 'renderer').sort((a, b) => share(b) - share(a));
  const of = (type) => after.filter((process) => process.type === type).reduce((sum, process) => sum + share(process), 0);
  const all = after.reduce((sum, process) => sum + share(process), 0);
  console.log(`${label}: the page's renderer ${share(renderers[0]).toFixed(1)} % of a core; ` +
    `browser process ${of('browser').toFixed(1)} %, GPU process ${of('GPU').toFixed(1)} %, ` +
    `all of chromium ${all.toFixed(1)} % (goal for the renderer <= ${goal} %)`);
}

(async () => {
  const site = path.resolve(process.argv[2] || 'build-web');
  const { server, url } = await servePage(site);
  const browser = await launchChromium({ width: 1600, height: 860 });
  try {
    const cdp = await browser.target().createCDPSession();
    const page = await openPage(browser, path.join(site, 'bench-downloads'));
    await loadPage(page, url);
    await type(page, RUN.toForm);
    await waitForScreen(page, RUN.form, 60000);
    await sleep(1000);
    await measure(cdp, 'waiting at a form for a key', 5, 1);
    await type(page, RUN.restOfForm);
    await waitForScreen(page, RUN.instructions, 30000);
    await type(page, ' ');
    await waitForScreen(page, RUN.credits, 10000);
    await measure(cdp, 'the credits while their bands emerge', 1.5, 8);
    await sleep(1500);
    await measure(cdp, 'the credits settled', 5, 1);
  } finally {
    await closeChromium(browser);
    server.close();
  }
})().catch((error) => {
  console.error(`web_page_cpu: ${error.message}`);
  process.exit(1);
});
