// The run pages of the examples (and a soil study's page) in a real browser:
// Debian's chromium driven by puppeteer-core. For each page: it loads from
// its file with no console error and no request for anything but the file,
// every chart is drawn, a drag zooms the frequency or time axis and a
// double-click restores it, the cursor read-out shows the value of a known
// sweep point as the plot data file gives it, the unit choice converts it,
// a mode-shape animation moves the drawing, and the <noscript> drawings hold
// every series of every chart. A screenshot of each page is left for a
// person to look at.
//
// Usage: node page_check.mjs TREMA CHROMIUM EXAMPLES_DIR ARTIFACT_DIR [DECK...]
// Exit 77 when puppeteer-core is not installed here (npm ci).
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch (error) {
  console.log('puppeteer-core is not installed: run npm ci in tests/browser (' + error.message + ')');
  process.exit(77);
}

const [trema, chromium, examples, artifacts, ...only] = process.argv.slice(2);
if (!trema || !chromium || !examples || !artifacts) {
  console.error('usage: node page_check.mjs TREMA CHROMIUM EXAMPLES_DIR ARTIFACT_DIR [DECK...]');
  process.exit(2);
}
fs.mkdirSync(artifacts, {recursive: true});
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'trema-pages-'));
const failures = [];
const fail = (where, what) => {
  failures.push(where + ': ' + what);
  console.log('FAIL ' + where + ': ' + what);
};

// Options that give the verdict something to weigh on some decks.
const extraOptions = {
  compressor_halfspace: ['--operating-speed', '1500rpm', '--limit-amplitude', '5e-5',
                         '--point', 'bearing=1.0,0,1.5'],
  transient_impact: ['--point', 'edge=1.0,1.0,0.5'],
};

// The response block of a plot data file: rows of x and six values after
// the count record, as the engine writes it (constants rows have 17
// fields, response rows 7).
function responseRows(text) {
  const rows = [];
  for (const line of text.split('\n')) {
    const fields = line.trim().split(/\s+/);
    if (fields.length !== 7) continue;
    const values = fields.map(Number);
    if (values.every(Number.isFinite)) rows.push(values);
  }
  return rows;
}

function run(deck, folder, options) {
  try {
    execFileSync(trema, ['--quiet', '--out', folder, ...options, deck], {stdio: 'pipe'});
  } catch (error) {
    // A run with warnings or a failed check still writes its page.
    if (error.status !== 3 && error.status !== 4) throw error;
  }
}

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: path.join(work, 'profile'),
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// Opens a page and watches it: console errors, page errors, and every
// request for anything other than the page's own file (refused).
async function open(file) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1000});
  const url = pathToFileURL(file).href;
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console error: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('script error: ' + e.message));
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url() === url) {
      r.continue();
    } else {
      problems.push('request outside the file: ' + r.url());
      r.abort();
    }
  });
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForSelector('body[data-loaded="yes"]', {timeout: 20000});
  return {page, problems};
}

// Every chart drawn: a uPlot chart with its canvas painted, one per data block.
async function checkChartsDrawn(page, where) {
  const charts = await page.evaluate(() => {
    return Array.from(document.querySelectorAll('script.chart-data')).map((block) => {
      const spec = JSON.parse(block.textContent);
      const figure = document.getElementById('chart-' + spec.id);
      const canvas = figure && figure.querySelector('.uplot canvas');
      let painted = 0;
      if (canvas && canvas.width > 0 && canvas.height > 0) {
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        for (let k = 3; k < pixels.length; k += 4) if (pixels[k] !== 0) painted++;
      }
      const legend = figure ? figure.querySelectorAll('.u-legend .u-series').length : 0;
      return {id: spec.id, series: spec.series.length, painted, legend};
    });
  });
  if (charts.length === 0) fail(where, 'no charts on the page');
  for (const c of charts) {
    if (c.painted === 0) fail(where, 'chart ' + c.id + ' is not drawn');
    if (c.legend !== c.series + 1) fail(where, 'chart ' + c.id + ' has ' + c.legend + ' legend entries for ' + c.series + ' series');
  }
  return charts.map((c) => c.id);
}

// The <noscript> drawing of every chart holds every series by name.
async function checkFallback(page, where) {
  const missing = await page.evaluate(() => {
    const out = [];
    for (const block of document.querySelectorAll('script.chart-data')) {
      const spec = JSON.parse(block.textContent);
      const figure = document.getElementById('chart-' + spec.id);
      const noscript = figure && figure.querySelector('noscript');
      if (!noscript) { out.push(spec.id + ': no <noscript> drawing'); continue; }
      const doc = new DOMParser().parseFromString(noscript.textContent, 'text/html');
      const svg = doc.getElementById(spec.id);
      if (!svg) { out.push(spec.id + ': no SVG drawing'); continue; }
      const names = new Set(Array.from(svg.querySelectorAll('path.curve')).map((p) => p.getAttribute('data-series')));
      for (const s of spec.series) if (!names.has(s.name)) out.push(spec.id + ': series ' + s.name + ' missing');
    }
    return out;
  });
  for (const m of missing) fail(where, 'fallback ' + m);
}

// A drag over the middle of the chart narrows the abscissa; a double-click
// restores it.
async function checkZoom(page, where, id) {
  const before = await page.evaluate((id) => {
    const u = window.tremaCharts[id].plot;
    return {min: u.scales.x.min, max: u.scales.x.max};
  }, id);
  const over = await page.$('#chart-' + id + ' .u-over');
  await over.scrollIntoView();
  const box = await over.boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.3, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.45, y, {steps: 5});
  await page.mouse.move(box.x + box.width * 0.6, y, {steps: 5});
  await page.mouse.up();
  const zoomed = await page.evaluate((id) => {
    const u = window.tremaCharts[id].plot;
    return {min: u.scales.x.min, max: u.scales.x.max};
  }, id);
  const span = before.max - before.min;
  if (!(zoomed.min > before.min + 0.2 * span && zoomed.max < before.max - 0.2 * span)) {
    fail(where, 'a drag on ' + id + ' did not zoom: ' + JSON.stringify(before) + ' then ' + JSON.stringify(zoomed));
  }
  await page.mouse.click(box.x + box.width / 2, y, {clickCount: 2});
  const reset = await page.evaluate((id) => {
    const u = window.tremaCharts[id].plot;
    return {min: u.scales.x.min, max: u.scales.x.max, dataMin: u.data[0][0], dataMax: u.data[0][u.data[0].length - 1]};
  }, id);
  if (!(Math.abs(reset.min - reset.dataMin) <= 1e-9 * span + 1e-12 && Math.abs(reset.max - reset.dataMax) <= 1e-9 * span + 1e-12)) {
    fail(where, 'a double-click on ' + id + ' did not reset the zoom: ' + JSON.stringify(reset));
  }
}

// The cursor over sweep point k of a chart: the read-out of its first
// series, as text.
async function readOut(page, id, k) {
  const pos = await page.evaluate((id, k) => {
    const u = window.tremaCharts[id].plot;
    const over = u.over.getBoundingClientRect();
    return {x: over.left + u.valToPos(u.data[0][k], 'x'), y: over.top + over.height / 2};
  }, id, k);
  await page.mouse.move(pos.x, pos.y);
  await new Promise((resolve) => setTimeout(resolve, 100));
  return page.evaluate((id) => {
    const values = document.querySelectorAll('#chart-' + id + ' .u-legend .u-series .u-value');
    return Array.from(values).map((v) => v.textContent);
  }, id);
}

// The read-out at a known sweep point against the plot data file, in the
// deck's unit and after the unit choice.
async function checkReadOut(page, where, id, plotRows, toX, unit, finer) {
  const k = Math.floor(plotRows.length / 3);
  const expected = plotRows[k][1];  // X translation
  let values = await readOut(page, id, k);
  const parse = (text) => Number(text.split(' ')[0]);
  if (Math.abs(parse(values[0]) - toX(plotRows[k][0])) > 1e-4 * Math.abs(toX(plotRows[k][0]))) {
    fail(where, 'the cursor is not on sweep point ' + k + ': ' + values[0]);
  }
  if (!(Math.abs(parse(values[1]) - expected) <= 1e-4 * Math.abs(expected)) || !values[1].endsWith(' ' + unit)) {
    fail(where, 'read-out ' + values[1] + ', the plot data file gives ' + expected + ' ' + unit);
  }
  await page.select('#length-unit', '1');
  values = await readOut(page, id, k);
  if (!(Math.abs(parse(values[1]) - finer.factor * expected) <= 1e-4 * Math.abs(finer.factor * expected)) ||
      !values[1].endsWith(' ' + finer.unit)) {
    fail(where, 'after the unit choice the read-out is ' + values[1] + ', expected ' + finer.factor * expected + ' ' + finer.unit);
  }
  await page.select('#length-unit', '0');
}

// The first mode-shape drawing moves once its animation is started.
async function checkModeAnimation(page, where) {
  const count = await page.$$eval('.mode-shape', (f) => f.length);
  if (count === 0) {
    fail(where, 'no mode shapes');
    return;
  }
  const button = await page.$('.mode-shape button.animate');
  await button.scrollIntoView();
  const first = () => page.$eval('.mode-shape polygon.moved', (p) => p.getAttribute('points'));
  const still = await first();
  await button.click();
  await new Promise((resolve) => setTimeout(resolve, 150));
  const a = await first();
  await new Promise((resolve) => setTimeout(resolve, 200));
  const b = await first();
  const state = await page.$eval('.mode-shape', (f) => f.getAttribute('data-animating'));
  if (state !== 'yes' || (a === still && b === still) || a === b) fail(where, 'the mode animation does not run');
  await button.click();
}

async function screenshot(page, name) {
  const end = await page.evaluate(() => {
    const report = document.getElementById('report');
    return report ? report.getBoundingClientRect().top + window.scrollY : document.body.scrollHeight;
  });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({path: path.join(artifacts, name + '.png'), clip: {x: 0, y: 0, width: 1400, height: Math.min(end, 16000)}, captureBeyondViewport: true});
}

const decks = only.length ? only : fs.readdirSync(examples).filter((f) => f.endsWith('.dat')).map((f) => path.join(examples, f));
try {
  for (const deck of decks) {
    const name = path.basename(deck, '.dat');
    const folder = path.join(work, name);
    run(deck, folder, extraOptions[name] || []);
    const {page, problems} = await open(path.join(folder, 'report.html'));
    const ids = await checkChartsDrawn(page, name);
    await checkFallback(page, name);
    await screenshot(page, name);
    const english = await page.$eval('body', (b) => b.getAttribute('data-length-unit') === 'ft');
    const plotRows = responseRows(fs.readFileSync(path.join(folder, 'plot.dat'), 'utf8'));
    const finer = english ? {factor: 12, unit: 'in'} : {factor: 1000, unit: 'mm'};
    if (ids.includes('harmonic-translations')) {
      await checkZoom(page, name, 'harmonic-translations');
      await checkReadOut(page, name, 'harmonic-translations', plotRows, (w) => w / (2 * Math.PI),
                         english ? 'ft' : 'm', finer);
    } else if (ids.includes('transient-translations')) {
      for (const id of ['transient-load-forces', 'transient-translations', 'transmitted-force-history']) {
        if (!ids.includes(id)) fail(name, 'no chart ' + id);
      }
      // The time axis first shows the impact, not the whole record.
      const view = await page.evaluate(() => {
        const u = window.tremaCharts['transient-translations'].plot;
        return {max: u.scales.x.max, end: u.data[0][u.data[0].length - 1]};
      });
      if (!(view.max < view.end)) fail(name, 'the time charts show the whole record first');
      await checkZoom(page, name, 'transient-translations');
      await checkReadOut(page, name, 'transient-translations', plotRows, (t) => t, english ? 'ft' : 'm', finer);
    } else if (ids.includes('random-translations')) {
      await checkZoom(page, name, 'random-translations');
    } else {
      fail(name, 'no response chart');
    }
    await checkModeAnimation(page, name);
    if (!(await page.$('#verdict'))) fail(name, 'no verdict block');
    if (await page.$('pre#summary')) fail(name, 'the terminal summary is repeated as preformatted text');
    for (const p of problems) fail(name, p);
    await page.close();
    console.log('ok ' + name + ': ' + ids.length + ' charts');
  }

  // A soil study's page: the variants' curves in every chart, hidden and
  // shown again from the legend.
  const deck = path.join(examples, 'compressor_halfspace.dat');
  if (fs.existsSync(deck) && only.length === 0) {
    const folder = path.join(work, 'study');
    run(deck, folder, ['--soil-bounds', '--operating-speed', '1500rpm']);
    const {page, problems} = await open(path.join(folder, 'report.html'));
    const ids = await checkChartsDrawn(page, 'study');
    await checkFallback(page, 'study');
    if (ids.length === 0) fail('study', 'no charts');
    const id = ids[0];
    const entry = await page.$('#chart-' + id + ' .u-legend .u-series:nth-child(2) th');
    await entry.scrollIntoView();
    await entry.click();
    const hidden = await page.evaluate((id) => window.tremaCharts[id].plot.series[1].show, id);
    await entry.click();
    const shown = await page.evaluate((id) => window.tremaCharts[id].plot.series[1].show, id);
    if (hidden !== false || shown !== true) fail('study', 'a click on a variant in the legend does not hide and show its curve');
    await checkZoom(page, 'study', id);
    if (!(await page.$('#natural-frequencies-legend'))) fail('study', 'the natural-frequency chart has no legend');
    if ((await page.$$('ul.label-list')).length === 0) fail('study', 'no peak lists under the charts');
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({path: path.join(artifacts, 'soil_study.png'), fullPage: true});
    for (const p of problems) fail('study', p);
    await page.close();
    console.log('ok study: ' + ids.length + ' charts');
  }
} finally {
  await browser.close();
  fs.rmSync(work, {recursive: true, force: true});
}
if (failures.length) {
  console.log(failures.length + ' failure(s)');
  process.exit(1);
}
console.log('every page passed; screenshots in ' + artifacts);
