// The programs' pages in headless Chromium: the game shows its title, starts
// on Enter and its ship follows the keys; the editor shows its main screen,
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

// Left x of the ship: the first column of its rows (166..173, the lower half
// of the 28 x 16 sprite, above the status bar) with three lit pixels (a star
// lights one).
const SHIP_ROWS = [166, 174];
function shipX(f) {
  for (let x = 0; x < f.width; ++x) {
    let n = 0;
    for (let y = SHIP_ROWS[0]; y < SHIP_ROWS[1]; ++y) n += f.rgb(x, y) !== 0;
    if (n >= 3) return x;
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
  // K switches the steering to the keys (the game takes commands once its
  // start is over, so K is tried again while the ship does not follow).
  // Held, an arrow key moves the ship 5 pixels a frame; how many frames a
  // second the page gets depends on the machine running the browser.
  const x0 = shipX(await frame(page));
  let left = -1;
  for (let tries = 0; tries < 8 && left < 0; ++tries) {
    await page.keyboard.press('KeyK');
    await new Promise((ok) => setTimeout(ok, 300));
    await page.keyboard.down('ArrowLeft');
    left = await until(page, async () => {
      const x = shipX(await frame(page));
      return x >= 0 && x < x0 - 40 ? x : null;
    }, 2000, '').catch(() => -1);
    await page.keyboard.up('ArrowLeft');
  }
  assert.ok(left >= 0, `the ship went left from ${x0}`);
  await snapshot(page, 'blixor97-keys');
  // No K from here on, so what follows is the keys alone (a second K would
  // have put the ship back where the mouse is, which looks like a move too).
  const hold = async (key, moved, what) => {
    await page.keyboard.down(key);
    const x = await until(page, async () => {
      const got = shipX(await frame(page));
      return got >= 0 && moved(got) ? got : null;
    }, 5000, what);
    await page.keyboard.up(key);
    return x;
  };
  const right = await hold('ArrowRight', (x) => x > left + 20, `the ship going right from ${left}`);
  const back = await hold('ArrowLeft', (x) => x < right - 20, `the ship going left again from ${right}`);
  await snapshot(page, 'blixor97-moved');
  assert.ok(right > left && back < right);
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
