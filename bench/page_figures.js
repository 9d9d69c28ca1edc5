// Hand-run figures of the page in headless Chromium (bench/README.md):
//   NODE_PATH=build/tests/web/node_modules node bench/page_figures.js build/web/kolikkari.html
// the page's size (bytes, gzip -9), navigation start to the title drawn
// (median of 15 loads), the renderer processes' CPU share on every screen of a
// conversion (clock ticks of 10 ms: 0.1 % over 10 s), and key event to the
// next canvas update at the price prompt.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { start_browser } = require(path.join(__dirname, "..", "tests", "web", "browser.js"));

const page_file = path.resolve(process.argv[2] || "build/web/kolikkari.html");
const url = "file://" + page_file;
const ticks_per_second = 100; // /proc's clock ticks (USER_HZ)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Every renderer process of the browser: user and system time in clock ticks.
function renderer_ticks(browser_pid) {
  let total = 0;
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1");
      if (!command.includes("--type=renderer")) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "latin1");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const parent = Number(fields[1]);
      if (parent !== browser_pid && !is_below(parent, browser_pid)) continue;
      total += Number(fields[11]) + Number(fields[12]);
    } catch (e) {}
  }
  return total;
}
function is_below(pid, ancestor) {
  for (let p = pid, n = 0; p > 1 && n < 10; n++) {
    if (p === ancestor) return true;
    const stat = fs.readFileSync(`/proc/${p}/stat`, "latin1");
    p = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  }
  return false;
}

async function cpu_share(browser, seconds) {
  const pid = browser.process().pid;
  const before = renderer_ticks(pid), start = Date.now();
  await sleep(seconds * 1000);
  const used = (renderer_ticks(pid) - before) / ticks_per_second;
  return (100 * used) / ((Date.now() - start) / 1000);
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

  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.evaluateOnNewDocument(watch);
  await page.goto(url);
  await sleep(3000);
  const shares = [];
  const measure = async (screen, seconds) => {
    const frames = await page.evaluate(() => kolikkari.frames);
    const share = await cpu_share(browser, seconds);
    const drawn = (await page.evaluate(() => kolikkari.frames)) - frames;
    shares.push([screen, share, drawn / seconds]);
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
  for (const [screen, share, rate] of shares)
    console.log(`cpu ${screen}: ${share.toFixed(2)} % of one core, ${rate.toFixed(1)} frames a second`);
  console.log(`key to the next canvas update: median ${median(latencies).toFixed(1)} ms, ` +
    `most ${Math.max(...latencies).toFixed(1)} ms (${latencies.length} keys)`);
  await browser.close();
})();
