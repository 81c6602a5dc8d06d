// By hand (not a test): what the pages cost in headless Chromium.
//   PLANOR_SITE=build-web/site node tests/web/measure.mjs
// 1. The game's page playing and paused: CPU time of all the browser's
//    processes over MEASURE_S seconds, as a share of one core, beside the
//    same browser showing an empty page.
// 2. bmbench's host time per draw in the page. In the browser each draw's
//    two clock reads cost more than most draws, so the machine's speed is
//    better timed with bmbench_node (README, "In the browser").
import fs from 'node:fs';
import os from 'node:os';
import { launchBrowser, serveSite, openProgram, frame, until } from './page_driver.mjs';

const MEASURE_S = Number(process.env.MEASURE_S || 10);
const TICKS_PER_S = 100;  // /proc's clock ticks (USER_HZ)
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// utime + stime (seconds) of a process and all its descendants.
function cpuSeconds(root) {
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const s = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(pid), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / TICKS_PER_S });
    } catch { /* ended meanwhile */ }
  }
  let total = 0;
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    total += stats.get(pid)?.cpu || 0;
    for (const [child, s] of stats) if (s.ppid === pid) todo.push(child);
  }
  return total;
}

async function coreShare(browser) {
  const pid = browser.process().pid;
  const c0 = cpuSeconds(pid), t0 = Date.now();
  await sleep(MEASURE_S * 1000);
  return (cpuSeconds(pid) - c0) / ((Date.now() - t0) / 1000);
}

const lit = (f, y0, y1) => {
  let n = 0;
  for (let y = y0; y < y1; ++y) for (let x = 0; x < f.width; ++x) n += f.rgb(x, y) !== 0;
  return n;
};

const site = await serveSite(process.env.PLANOR_SITE);
const browser = await launchBrowser();
const blank = await browser.newPage();
console.log(`empty page: ${(await coreShare(browser)).toFixed(3)} of a core`);
await blank.close();

const { page } = await openProgram(browser, site, 'blixor97');
await until(page, async () => { const f = await frame(page); return f && lit(f, 0, 200) > 60000 ? f : null; },
  30000, 'title');
await until(page, async () => { const f = await frame(page); return f && lit(f, 100, 160) < 2000 ? f : null; },
  30000, 'title scrolled');
console.log(`game title: ${(await coreShare(browser)).toFixed(3)} of a core`);
await page.keyboard.press('Enter');
await sleep(8000);
console.log(`game playing: ${(await coreShare(browser)).toFixed(3)} of a core`);
// Paused, the picture stands still; P is pressed again until it does (the
// game takes commands once its start is over).
const still = async () => {
  const a = await frame(page);
  await sleep(300);
  const b = await frame(page);
  for (let y = 0; y < a.height; ++y) for (let x = 0; x < a.width; ++x) if (a.rgb(x, y) !== b.rgb(x, y)) return false;
  return true;
};
for (let tries = 0; tries < 10 && !(await still()); ++tries) {
  await page.keyboard.press('KeyP');
  await sleep(700);
}
if (!(await still())) throw new Error('the game did not pause');
console.log(`game paused: ${(await coreShare(browser)).toFixed(3)} of a core`);
await page.close();

const bm = await openProgram(browser, site, 'bmbench', '?bird.pbm');
await sleep(3000);
for (let i = 0; i < 5; ++i) {
  await bm.page.keyboard.press('Space');
  await sleep(2000);
}
const out = await bm.page.evaluate(() => document.getElementById('output').textContent);
console.log(out.slice(out.indexOf('Host time per draw')).split('\n').slice(0, 6).join('\n'));
await browser.close();
site.close();
console.log(`(${os.cpus().length} cores seen; MEASURE_S=${MEASURE_S})`);
