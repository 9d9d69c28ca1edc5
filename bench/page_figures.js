// Hand-run figures of the page (bench/README.md):
//   NODE_PATH=build/tests/web/node_modules node bench/page_figures.js build/web/kolikkari.html [ENGINE] [title]
// ENGINE chromium (headless, the default), firefox (headless) or webkit
// (run it in xvfb-run); with "title", the size and the title's times only.
// The page's size (bytes, gzip -9), navigation start to the title drawn
// (median of 15 loads, from disk and over HTTP from 127.0.0.1, each beside a
// floor page that draws a picture of the title's size in its first script),
// the CPU share of the page's own process on every screen of a conversion,
// beside the floors of a page without a program that wakes and draws as
// often, and key event to the next canvas update at the price prompt. Only
// the processes of the browser this script started are read. Each CPU figure
// names the page's process's busiest kinds of thread. The floors and the
// warning are the median of PAGE_FIGURES_WINDOWS windows (3 unless set),
// with their range.
"use strict";
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { start_engine } = require(path.join(__dirname, "..", "tests", "web", "engines.js"));

const page_file = path.resolve(process.argv[2] || "build/web/kolikkari.html");
const engine = process.argv[3] || "chromium";
const title_only = process.argv[4] === "title";
const url = "file://" + page_file;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The processes descended from root (the browser this script started), by pid.
function processes_of(root) {
  const parent = new Map();
  for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "latin1");
      parent.set(pid, stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch (e) {}
  }
  const mine = new Set([String(root)]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, ppid] of parent)
      if (!mine.has(pid) && mine.has(ppid)) {
        mine.add(pid);
        grown = true;
      }
  }
  return [...mine];
}
// CPU time of each thread of a process, in nanoseconds (schedstat: finer
// than stat's clock ticks), by thread id, with the thread's name.
function thread_ns(pid) {
  const threads = new Map();
  try {
    for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
      try {
        const ns = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, "latin1").split(" ")[0]);
        threads.set(tid, { name: fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, "latin1").trim(), ns });
      } catch (e) {}
    }
  } catch (e) {}
  return threads;
}
// CPU time of a process, all its threads.
function process_ns(pid) {
  let total = 0;
  for (const { ns } of thread_ns(pid).values()) total += ns;
  return total;
}
// Where a process's time went between two readings, as shares of one core
// by kind of thread (a pool's numbered threads, as llvmpipe-0 to -14, as one).
function thread_shares(before, after, seconds) {
  const kinds = new Map();
  for (const [tid, { name, ns }] of after) {
    const used = ns - (before.has(tid) ? before.get(tid).ns : 0);
    const kind = name.replace(/[-:]?\d+$/, "");
    if (used > 0) kinds.set(kind, (kinds.get(kind) || 0) + (100 * used) / 1e9 / seconds);
  }
  return [...kinds].sort((a, b) => b[1] - a[1]);
}
// The page's own process: of the browser's, the one whose time moves most
// while the page spins; not the browser's own, nor Chromium's renderer of its
// interface, which is as busy for a while after the start.
async function page_process_of(browser, page) {
  const candidates = processes_of(browser.pid).filter((pid) => {
    try {
      return pid !== String(browser.pid) && !fs.readFileSync(`/proc/${pid}/cmdline`, "latin1").includes("--top-chrome-webui");
    } catch (e) {
      return false;
    }
  });
  const before = new Map(candidates.map((pid) => [pid, process_ns(pid)]));
  await page.evaluate(() => { const t = performance.now(); while (performance.now() - t < 500) {} });
  let pid = null, most = -1;
  for (const [p, ns] of before) {
    const used = process_ns(p) - ns;
    if (used > most) [pid, most] = [p, used];
  }
  return pid;
}

// The share of one core the page's process used over the next seconds, that
// of the browser's other processes (its interface, compositor, GPU,
// network), all of this browser's only, and the page's process by thread.
async function cpu_share(browser, mine_pid, seconds) {
  const others = processes_of(browser.pid).filter((pid) => pid !== mine_pid);
  const mine = thread_ns(mine_pid), theirs = others.map(process_ns), start = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - start) / 1000;
  const other = others.reduce((sum, pid, i) => sum + Math.max(0, process_ns(pid) - theirs[i]), 0);
  const mine_after = thread_ns(mine_pid);
  let used = 0;
  for (const { ns } of mine_after.values()) used += ns;
  for (const { ns } of mine.values()) used -= ns;
  return [(100 * used) / 1e9 / elapsed, (100 * other) / 1e9 / elapsed, thread_shares(mine, mine_after, elapsed)];
}
// The busiest kinds of thread, for the figures' lines.
const busiest = (kinds) => kinds.slice(0, 4).map(([kind, share]) => `${kind} ${share.toFixed(2)}`).join(", ");

// The floor of a screen: a page with no program that wakes at the PC's tick
// and puts `rate` frames a second of `rows` changed rows on a 640 x 480
// desynchronized canvas held in memory, as the page does.
function floor_page(rate, rows) {
  return "data:text/html," + encodeURIComponent(`<canvas id=c width=640 height=480></canvas><script>
var c = document.getElementById("c").getContext("2d", { alpha: false, desynchronized: true, willReadFrequently: true });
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

// The title's floor: a page that draws a picture of the title's size on a
// desynchronized canvas in its first script and keeps the time as the page
// does. What the browser takes before a page's first script runs (Firefox
// starts a process of its own for a file:// page in a fresh tab) is in both.
// The second draws after one task (setTimeout 0), as a page that waits for
// anything (compiling, unpacking) does.
const title_floor = (later) => `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>floor</title>
<link rel="icon" href="data:,"></head><body><canvas id="c" width="320" height="200"></canvas><script>
var kolikkari = { size_ms: {} };
var c = document.getElementById("c").getContext("2d", { alpha: false, desynchronized: true });
function draw() {
  c.putImageData(new ImageData(320, 200), 0, 0);
  kolikkari.size_ms["320x200"] = performance.now();
}
${later ? "setTimeout(draw, 0);" : "draw();"}
</script></body></html>`;

// A server on 127.0.0.1 for the loads over HTTP: these two files only.
async function serve(files) {
  const server = http.createServer((request, response) => {
    const body = files[request.url];
    response.writeHead(body ? 200 : 404, { "content-type": "text/html" });
    response.end(body || "");
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  return [server, `http://127.0.0.1:${server.address().port}`];
}

// Navigation start to the first frame of the title's size, over 15 loads,
// each in a fresh tab (closed after it) of one browser of their own.
async function title_times(url) {
  const loads = await start_engine(engine);
  const titles = [];
  for (let i = 0; i < 15; i++) {
    const page = await loads.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.kolikkari && "320x200" in kolikkari.size_ms, { polling: 10 });
    titles.push(await page.evaluate(() => kolikkari.size_ms["320x200"]));
    if (engine !== "webkit") await page.close();
    else await page.goto("about:blank");
  }
  await loads.close();
  return titles;
}
const spread = (xs) => `median ${median(xs).toFixed(1)} ms (${Math.min(...xs).toFixed(1)} to ${Math.max(...xs).toFixed(1)})`;

// Keys, timed in the page: key event to the next frame.
function watch_keys() {
  window.figures = { key_ms: -1, latencies: [] };
  kolikkari.on_frame = () => {
    if (figures.key_ms >= 0) {
      figures.latencies.push(performance.now() - figures.key_ms);
      figures.key_ms = -1;
    }
  };
  window.addEventListener("keydown", (e) => { figures.key_ms = performance.now(); }, true);
}

(async () => {
  const bytes = fs.readFileSync(page_file);
  console.log(`${engine}`);
  console.log(`page: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} bytes gzip -9`);

  // The loads in browsers of their own: their closed pages would otherwise
  // still be collecting garbage while the screens are measured. The title is
  // the first frame of the picture's size, as the page keeps it.
  const floor_dir = fs.mkdtempSync(path.join(os.tmpdir(), "kolikkari-floor-"));
  fs.writeFileSync(path.join(floor_dir, "floor.html"), title_floor(false));
  fs.writeFileSync(path.join(floor_dir, "floor-later.html"), title_floor(true));
  const [server, origin] = await serve({ "/kolikkari.html": bytes, "/floor.html": title_floor(false),
                                         "/floor-later.html": title_floor(true) });
  for (const [how, page_url, floor_at] of [["from disk", url, "file://" + floor_dir],
                                           ["over HTTP", origin + "/kolikkari.html", origin]]) {
    const titles = await title_times(page_url), floor = await title_times(floor_at + "/floor.html");
    const later = await title_times(floor_at + "/floor-later.html");
    console.log(`navigation start to the title drawn, ${how}: ${spread(titles)}; the floor page ` +
      `${spread(floor)}, drawing after a task ${spread(later)}; the page less its floor ` +
      `${(median(titles) - median(floor)).toFixed(1)} ms (15 loads each)`);
  }
  server.close();
  fs.rmSync(floor_dir, { recursive: true, force: true });
  if (title_only) return;

  const browser = await start_engine(engine);

  // Each floor in the page's own view (WebKit's cost of a frame follows the
  // view's area), over `windows` windows: the median, and the range (a
  // Chromium floor of half a percent moves by tenths from window to window).
  const windows = Number(process.env.PAGE_FIGURES_WINDOWS || 3);
  const floors = [];
  for (const [name, rate, rows] of [["wakes at the tick only", 0, 0], ["and 2 frames a second (a blink)", 2, 16],
                                    ["and 9.8 frames a second (the bar)", 9.8, 17]]) {
    const floor = await browser.newPage();
    await floor.setViewport({ width: 1024, height: 768 });
    await floor.goto(floor_page(rate, rows));
    const mine = await page_process_of(browser, floor);
    await sleep(3000);
    const runs = [];
    for (let i = 0; i < windows; i++) runs.push(await cpu_share(browser, mine, 10));
    floors.push([name, runs]);
    if (engine !== "webkit") await floor.close();
  }

  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(url);
  await page.waitForFunction(() => window.kolikkari && kolikkari.frames > 0, { polling: 10 });
  await page.evaluate(watch_keys);
  const mine = await page_process_of(browser, page);
  // Chromium collects garbage in each renderer about 30 s after it starts
  // (60 to 90 ms of CPU once, in its own interface's renderer as well): the
  // title is held past it, so that it does not fall on whichever screen is
  // open then.
  await sleep(35000);
  const shares = [];
  const measure = async (screen, seconds, times = 1) => {
    const runs = [];
    for (let i = 0; i < times; i++) {
      const frames = await page.evaluate(() => kolikkari.frames);
      const run = await cpu_share(browser, mine, seconds);
      run.push(((await page.evaluate(() => kolikkari.frames)) - frames) / seconds);
      runs.push(run);
    }
    shares.push([screen, runs]);
  };
  // The screens that wait are measured once the page's code is warm (the
  // browser compiles hot WebAssembly again, on threads of the renderer).
  await measure("title (waits for a key)", 10);
  await page.keyboard.press("Space");
  await sleep(5000);
  await measure("warning (blinks)", 10, windows);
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
    await page.keyboard.press(i % 2 ? "Backspace" : "7");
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
  // The median window of each figure (by the page's share), with the range.
  const middle = (runs) => runs.slice().sort((a, b) => a[0] - b[0])[Math.floor(runs.length / 2)];
  const range = (runs) => runs.length < 2 ? "" :
    ` (${Math.min(...runs.map((r) => r[0])).toFixed(2)} to ${Math.max(...runs.map((r) => r[0])).toFixed(2)} over ${runs.length} windows)`;
  for (const [name, runs] of floors) {
    const [share, others, threads] = middle(runs);
    console.log(`floor, a page that ${name}: ${share.toFixed(2)} % of one core${range(runs)} ` +
      `(the browser's other processes ${others.toFixed(2)} %; threads: ${busiest(threads)})`);
  }
  // The screens that read the clock against the floor that wakes and draws as
  // often.
  const floor_of = { "warning (blinks)": 1, "result (blinks)": 1, "progress bar (20 s)": 2,
                     "welcome (lines written)": 0, "preparation (waits 5 s)": 0 };
  for (const [screen, runs] of shares) {
    const [share, others, threads, rate] = middle(runs);
    const floor = screen in floor_of ? middle(floors[floor_of[screen]][1])[0] : 0;
    console.log(`cpu ${screen}: ${share.toFixed(2)} % of one core${range(runs)}, ${rate.toFixed(1)} frames a second` +
      (floor > 0 ? `, ${(share / floor).toFixed(2)}x its floor` : "") +
      ` (the browser's other processes ${others.toFixed(2)} %; threads: ${busiest(threads)})`);
  }
  console.log(`key to the next canvas update: median ${median(latencies).toFixed(1)} ms, ` +
    `most ${Math.max(...latencies).toFixed(1)} ms (${latencies.length} keys)`);
  await browser.close();
})();
