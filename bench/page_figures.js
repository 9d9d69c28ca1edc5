// Hand-run figures of the page in headless Chromium (bench/README.md):
//   NODE_PATH=build/tests/web/node_modules node bench/page_figures.js build/web/kolikkari.html
// the page's size (bytes, gzip -9), navigation start to the title drawn
// (median of 15 loads), the page's renderer process's CPU share on every
// screen of a conversion, beside the floors of a page without a program that
// wakes and draws as often, and key event to the next canvas update at the
// price prompt.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { start_browser } = require(path.join(__dirname, "..", "tests", "web", "browser.js"));

const page_file = path.resolve(process.argv[2] || "build/web/kolikkari.html");
const url = "file://" + page_file;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The browser's renderer processes, by pid; with pages_only, not the one of
// the browser's own interface (busy as it starts, and no page's).
function renderer_pids(pages_only = false) {
  return fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p)).filter((pid) => {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1");
      return command.includes("--type=renderer") && !(pages_only && command.includes("--top-chrome-webui"));
    } catch (e) {
      return false;
    }
  });
}
// CPU time of a process, all its threads, in nanoseconds (schedstat: finer
// than stat's clock ticks).
function process_ns(pid) {
  let total = 0;
  try {
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        total += Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "latin1").split(" ")[0]);
      } catch (e) {}
    }
  } catch (e) {}
  return total;
}
// The page's own renderer: the one whose time moves while the page spins.
async function renderer_of(page) {
  const before = new Map(renderer_pids(true).map((pid) => [pid, process_ns(pid)]));
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 300) {} });
  let pid = null, most = -1;
  for (const [p, ns] of before) {
    const used = process_ns(p) - ns;
    if (used > most) [pid, most] = [p, used];
  }
  return pid;
}

// The share of one core the page's renderer used over the next seconds, and
// that of the browser's other renderers (its own interface, a spare).
async function cpu_share(renderer, seconds) {
  const others = renderer_pids().filter((pid) => pid !== renderer);
  const mine = process_ns(renderer), theirs = others.map(process_ns), start = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - start) / 1000;
  const other = others.reduce((sum, pid, i) => sum + process_ns(pid) - theirs[i], 0);
  return [(100 * (process_ns(renderer) - mine)) / 1e9 / elapsed, (100 * other) / 1e9 / elapsed];
}

// The floor of a screen: a page with no program that wakes at the PC's tick
// and puts `rate` frames a second of `rows` changed rows on a 640 x 480
// desynchronized canvas, as the page does.
function floor_page(rate, rows) {
  return "data:text/html," + encodeURIComponent(`<canvas id=c width=640 height=480></canvas><script>
var c = document.getElementById("c").getContext("2d", { alpha: false, desynchronized: true });
var image = new ImageData(640, 480), tick = 0, frames = 0;
function wake() {
  tick++;
  if (${rate} > 0 && Math.floor(tick * ${rate} / 18.2) !== frames) {
    frames++;
    for (var i = 0; i < 640 * ${rows} * 4; i += 4) { image.data[i] = frames; image.data[i + 3] = 255; }
    c.putImageData(image, 0, 0, 0, 100, 640, ${rows});
  }
  setTimeout(wake, 1000 / 18.2);
}
wake();
</script>`);
}

// Frames and keys, timed in the page from navigation start.
function watch() {
  window.figures = { title_ms: -1, key_ms: -1, latencies: [] };
  const hook = () => {
    if (!window.kolikkari) return setTimeout(hook, 0);
    kolikkari.on_frame = (pixels, width) => {
      const now = performance.now();
      if (figures.title_ms < 0 && width === 320) figures.title_ms = now;
      if (figures.key_ms >= 0) {
        figures.latencies.push(now - figures.key_ms);
        figures.key_ms = -1;
      }
    };
  };
  hook();
  window.addEventListener("keydown", (e) => { figures.key_ms = e.timeStamp; }, true);
}

(async () => {
  const bytes = fs.readFileSync(page_file);
  console.log(`page: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} bytes gzip -9`);

  // The loads in a browser of their own: their closed renderers would
  // otherwise still be collecting garbage while the screens are measured.
  const loads = await start_browser();
  const titles = [];
  for (let i = 0; i < 15; i++) {
    const page = await loads.newPage();
    await page.evaluateOnNewDocument(watch);
    await page.goto(url);
    await page.waitForFunction(() => figures.title_ms >= 0, { polling: 10 });
    titles.push(await page.evaluate(() => figures.title_ms));
    await page.close();
  }
  await loads.close();
  console.log(`navigation start to the title drawn: median ${median(titles).toFixed(1)} ms ` +
    `(${Math.min(...titles).toFixed(1)} to ${Math.max(...titles).toFixed(1)}, 15 loads)`);

  const browser = await start_browser();

  const floors = [];
  for (const [name, rate, rows] of [["wakes at the tick only", 0, 0], ["and 2 frames a second (a blink)", 2, 16],
                                    ["and 9.8 frames a second (the bar)", 9.8, 17]]) {
    const floor = await browser.newPage();
    await floor.goto(floor_page(rate, rows));
    const renderer = await renderer_of(floor);
    await sleep(3000);
    floors.push([name, ...(await cpu_share(renderer, 10))]);
    await floor.close();
  }

  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.evaluateOnNewDocument(watch);
  await page.goto(url);
  const renderer = await renderer_of(page);
  // Chromium collects garbage in each renderer about 30 s after it starts
  // (60 to 90 ms of CPU once, in its own interface's renderer as well): the
  // title is held past it, so that it does not fall on whichever screen is
  // open then.
  await sleep(35000);
  const shares = [];
  const measure = async (screen, seconds) => {
    const frames = await page.evaluate(() => kolikkari.frames);
    const [share, others] = await cpu_share(renderer, seconds);
    const drawn = (await page.evaluate(() => kolikkari.frames)) - frames;
    shares.push([screen, share, others, drawn / seconds]);
  };
  // The screens that wait are measured once the page's code is warm (the
  // browser compiles hot WebAssembly again, on threads of the renderer).
  await measure("title (waits for a key)", 10);
  await page.keyboard.press("Space");
  await sleep(5000);
  await measure("warning (blinks)", 10);
  await page.keyboard.press("Enter");
  await measure("welcome (lines written)", 8);
  // Its last line comes about 25 s after the Enter.
  await sleep(19000);
  await measure("welcome (waits for a key)", 5);
  await page.keyboard.press("Space");
  await sleep(2000);
  await measure("price entry", 8);
  // Key to the next frame, on digits typed and rubbed out.
  for (let i = 0; i < 20; i++) {
    await page.keyboard.press(i % 2 ? "Backspace" : "Digit7");
    await sleep(150);
  }
  const latencies = await page.evaluate(() => figures.latencies);
  await page.keyboard.type("55");
  await page.keyboard.press("Enter");
  await sleep(300);
  await measure("preparation (waits 5 s)", 4);
  await sleep(1500);
  await page.keyboard.press("Enter");
  await sleep(3000);
  await measure("progress bar (20 s)", 14);
  await sleep(9000);
  await measure("result (blinks)", 10);
  await page.keyboard.type("ab");
  await sleep(2000);
  await measure("again prompt", 8);
  await page.keyboard.type("2");
  await page.waitForFunction(() => kolikkari.off, { timeout: 5000 });
  await sleep(500);
  await measure("switched off", 5);
  for (const [name, share, others] of floors)
    console.log(`floor, a page that ${name}: ${share.toFixed(2)} % of one core (other renderers ${others.toFixed(2)} %)`);
  for (const [screen, share, others, rate] of shares)
    console.log(`cpu ${screen}: ${share.toFixed(2)} % of one core, ${rate.toFixed(1)} frames a second ` +
      `(other renderers ${others.toFixed(2)} %)`);
  console.log(`key to the next canvas update: median ${median(latencies).toFixed(1)} ms, ` +
    `most ${Math.max(...latencies).toFixed(1)} ms (${latencies.length} keys)`);
  await browser.close();
})();
