// Headless Chromium (Debian's, never a downloaded one) on a page of the
// site, served from this process on 127.0.0.1.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const CHROMIUM = process.env.PLANOR_CHROMIUM || '/usr/bin/chromium';
const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.png': 'image/png',
};

export async function serveSite(folder) {
  if (!folder || !fs.existsSync(path.join(folder, 'index.html')))
    throw new Error(`PLANOR_SITE=${folder} holds no site: run scripts/web.sh build`);
  const server = http.createServer((req, res) => {
    const file = path.join(folder, path.normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'planor-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: 'new',
    userDataDir: profile,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync',
           // Chromium's sandbox does not start as root.
           ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// A program's page, with every console error and page error collected.
export async function openProgram(browser, site, program, query = '') {
  const page = await browser.newPage();
  await page.setViewport({ width: 900, height: 800 });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${site.url}${program}.html${query}`);
  return { page, errors };
}

// The frame as the machine scanned it out (one pixel per pixel of the mode),
// or null before the first; rgb(x, y) is 0xRRGGBB.
export async function frame(page) {
  const f = await page.evaluate(() => {
    const c = window.Module && Module.planorFrame;
    if (!c) return null;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Array(c.width * c.height);
    for (let i = 0; i < rgb.length; ++i) rgb[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    return { width: c.width, height: c.height, rgb };
  });
  if (!f) return null;
  return { width: f.width, height: f.height, rgb: (x, y) => f.rgb[y * f.width + x] };
}

// The page point at the middle of frame pixel (x, y).
export async function framePoint(page, x, y) {
  return page.evaluate((x, y) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    const f = Module.planorFrame;
    return [r.left + ((x + 0.5) * r.width) / f.width, r.top + ((y + 0.5) * r.height) / f.height];
  }, x, y);
}

// Polls check() until it gives something other than null, or fails naming what.
export async function until(page, check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await check();
    if (got !== null && got !== undefined) return got;
    if (Date.now() > end) throw new Error(`not seen within ${ms} ms: ${what}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

// With PLANOR_WEB_SHOTS set, saves the page's picture there as NAME.png
// (to look at what a test saw).
export async function snapshot(page, name) {
  const folder = process.env.PLANOR_WEB_SHOTS;
  if (!folder) return;
  fs.mkdirSync(folder, { recursive: true });
  await (await page.$('#screen')).screenshot({ path: path.join(folder, `${name}.png`) });
}
