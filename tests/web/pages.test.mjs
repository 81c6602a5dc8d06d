// The programs' pages in headless Chromium: the game shows its title, starts
// on Enter, a click locks the pointer and its ship follows the mouse, then
// the keys; the editor shows its main screen,
// a click in its palette picks the colour it paints with, and what it saves
// is listed for download and still there after a reload. No page may log an
// error. PLANOR_SITE names the folder scripts/web.sh build made.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, serveSite, openProgram, frame, until, framePoint, snapshot } from './page_driver.mjs';

let browser, site;
before(async () => {
  site = await serveSite(process.env.PLANOR_SITE);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
});

// Non-black pixels of a frame in rows y0..y1 - 1.
function lit(f, y0, y1) {
  let n = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < f.width; ++x) n += f.rgb(x, y) !== 0;
  return n;
}

// Left x of the ship: the first of 16 columns side by side in its rows
// (166..173, the lower half of the 28 x 16 sprite, above the status bar)
// that each hold three lit pixels or more. Its columns hold four to eight;
// a shot, a bomb or a star lights a column or two.
const SHIP_ROWS = [166, 174];
const SHIP_COLUMNS = 16;
function shipX(f) {
  let run = 0;
  for (let x = 0; x < f.width; ++x) {
    let n = 0;
    for (let y = SHIP_ROWS[0]; y < SHIP_ROWS[1]; ++y) n += f.rgb(x, y) !== 0;
    run = n >= 3 ? run + 1 : 0;
    if (run === SHIP_COLUMNS) return x - SHIP_COLUMNS + 1;
  }
  return -1;
}

test('the game: title, Enter starts a game, the arrow keys move the ship', async () => {
  const { page, errors } = await openProgram(browser, site, 'blixor97');
  // The title picture fills the screen, ground and all...
  const title = await until(page, async () => {
    const f = await frame(page);
    return f && f.width === 320 && f.height === 200 && lit(f, 0, 200) > 60000 ? f : null;
  }, 30000, 'the title picture');
  await snapshot(page, 'blixor97-title');
  // ... then scrolls up out of view, and Enter plays.
  await until(page, async () => {
    const f = await frame(page);
    return f && lit(f, 100, 160) < 2000 ? f : null;
  }, 30000, 'the title picture scrolled away');
  assert.equal(title.width, 320);

  // The picture is 4:3 on the page, drawn by whole factors of the frame.
  const shape = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { w: r.width, h: r.height, cw: c.width, ch: c.height };
  });
  assert.ok(Math.abs(shape.w / shape.h - 4 / 3) < 0.01, JSON.stringify(shape));
  assert.equal(shape.cw % 320, 0);
  assert.equal(shape.ch % 200, 0);

  await page.keyboard.press('Enter');
  await until(page, async () => {
    const f = await frame(page);
    // The ship, the status bar and the first wave.
    return f && shipX(f) >= 0 && lit(f, 174, 175) > 300 && lit(f, 10, 70) > 3000 && lit(f, 100, 160) < 2000
      ? f : null;
  }, 20000, 'a game with the ship, the status bar and a wave');
  await snapshot(page, 'blixor97-wave');
  // The mouse steers once a click on the picture has locked the pointer.
  const hint = () => page.evaluate(() => !document.getElementById('capture').hidden);
  assert.ok(await hint(), 'the page asks for a click');
  await page.mouse.click(...(await framePoint(page, 160, 100)));
  await until(page, () => page.evaluate(() => (document.pointerLockElement?.id === 'canvas' ? true : null)),
    3000, 'the pointer locked to the picture');
  await until(page, async () => ((await hint()) ? null : true), 3000, 'the click hint gone once locked');
  const xm = shipX(await frame(page));
  for (let i = 0; i < 10; ++i) await page.mouse.move(450 - 20 * i, 400);
  await until(page, async () => {
    const x = shipX(await frame(page));
    return x >= 0 && x < xm - 40 ? x : null;
  }, 5000, `the ship following the mouse left from ${xm}`);
  // K switches the steering to the keys (the game takes commands once its
  // start is over, so K is tried again while the ship does not follow).
  // Held, an arrow key moves the ship 5 pixels a frame; how many frames a
  // second the page gets depends on the machine running the browser. The
  // mouse left the ship at least 40 pixels from the right end.
  const hold = async (key, moved, what, ms = 5000) => {
    await page.keyboard.down(key);
    const x = await until(page, async () => {
      const got = shipX(await frame(page));
      return got >= 0 && moved(got) ? got : null;
    }, ms, what).catch((e) => (ms === 5000 ? Promise.reject(e) : -1));
    await page.keyboard.up(key);
    return x;
  };
  const x0 = shipX(await frame(page));
  let right = -1;
  for (let tries = 0; tries < 8 && right < 0; ++tries) {
    await page.keyboard.press('KeyK');
    await new Promise((ok) => setTimeout(ok, 300));
    right = await hold('ArrowRight', (x) => x > x0 + 30, '', 2000);
  }
  assert.ok(right >= 0, `the ship went right from ${x0}`);
  await snapshot(page, 'blixor97-keys');
  // No K from here on, so what follows is the keys alone (a second K would
  // have put the ship back where the mouse is, which looks like a move too).
  const left = await hold('ArrowLeft', (x) => x < right - 20, `the ship going left from ${right}`);
  const back = await hold('ArrowRight', (x) => x > left + 20, `the ship going right again from ${left}`);
  await snapshot(page, 'blixor97-moved');
  assert.ok(left < right && back > left);
  assert.deepEqual(errors, []);
  await page.close();
});

// The editor's default palette: colour r * 42 + g * 6 + b is (12 r, 10 g, 12 b)
// in 6-bit DAC steps; the strip cell at (262, 25) is colour 82 (1, 6, 4).
const dac8 = (v) => Math.round((v * 255) / 63);
const PICKED = (dac8(12) << 16) | (dac8(60) << 8) | dac8(48);

test('the editor: main screen, a click in the palette picks the colour painted, saves persist', async () => {
  const { page, errors } = await openProgram(browser, site, 'tavi');
  const screen = await until(page, async () => {
    const f = await frame(page);
    return f && lit(f, 0, f.height) > 5000 ? f : null;
  }, 20000, 'the main screen');
  // A cell of the zoom window before and after painting it.
  const cell = [9, 5];
  const before = screen.rgb(...cell);
  assert.notEqual(before, PICKED);

  await page.mouse.click(...(await framePoint(page, 262, 25)), { delay: 100 });
  await page.mouse.click(...(await framePoint(page, ...cell)), { delay: 100 });  // held for a few frames
  await page.mouse.move(...(await framePoint(page, 100, 100)));  // the mouse cursor off the cell
  const painted = await until(page, async () => {
    const f = await frame(page);
    return f && f.rgb(...cell) === PICKED ? f : null;
  }, 5000, 'the cell painted in the picked colour');
  assert.equal(painted.rgb(...cell), PICKED);

  // Saved as PCX: the page lists it for download, and after a reload it is
  // still in the browser's storage.
  await page.keyboard.press('KeyS');
  await page.keyboard.press('KeyX');
  await page.keyboard.type('out');
  await page.keyboard.press('Enter');
  const listed = () => page.evaluate(() => document.getElementById('file-list').textContent);
  await until(page, async () => (/OUT\.PCX/i.test(await listed()) ? true : null), 10000, 'OUT.PCX listed');
  await page.reload();
  await until(page, async () => (/OUT\.PCX/i.test(await listed()) ? true : null), 10000, 'OUT.PCX kept');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a page says what the web build lacks, in --help too', async () => {
  const { page, errors } = await openProgram(browser, site, 'tavi', '?--help');
  const text = (id) => page.evaluate((id) => document.getElementById(id).textContent, id);
  await until(page, async () => (/ended \(exit code 0\)/.test(await text('status')) ? true : null), 10000,
    'tavi --help ending');
  assert.match(await text('output'), /usage/i);
  assert.match(await text('output'), /no CD drive .* no PNG screenshots/);
  assert.match(await page.evaluate(() => document.body.textContent), /no CD drive/);
  assert.deepEqual(errors, []);
  await page.close();
});
