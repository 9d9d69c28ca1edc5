// The page in the system's Chromium, driven with real key events:
//   node page_tests.js CASE BUILD_DIR WORK_DIR
// BUILD_DIR is the native build (kolikkari-drive, rahvik, rahvik.gif and the
// page in web/kolikkari.html). Every screen is compared, pixel for pixel through
// the palette, with the headless driver's shot of the same screen.
"use strict";
const assert = require("assert");
const child_process = require("child_process");
const fs = require("fs");
const http = require("http");
const path = require("path");
const { start_engine } = require("./engines.js");
const { read_png } = require("./png_read.js");

// CASE is a case of Chromium's, or ENGINE.CASE for the other engines' cases.
const [test_name, build_dir, work_dir] = process.argv.slice(2);
const [engine, test_case] = test_name.includes(".") ? test_name.split(".") : ["chromium", test_name];
const page_file = path.join(build_dir, "web", "kolikkari.html");
const page_url = "file://" + page_file;
const here = __dirname;
const source_dir = path.join(here, "..", "..");

// ---------------------------------------------------------------- the driver's shots

// Runs a kolikkari-drive script on rahvik in a folder of its own; the shots by name.
function driver_shots(script, name, options = []) {
  const dir = path.join(work_dir, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(path.join(build_dir, "rahvik.gif"), path.join(dir, "rahvik.gif"));
  child_process.execFileSync(path.join(build_dir, "kolikkari-drive"),
    [...options, "--shots", dir, script, path.join(build_dir, "rahvik")], { cwd: dir, stdio: ["ignore", "inherit", "inherit"] });
  const shots = {};
  for (const file of fs.readdirSync(dir))
    if (file.endsWith(".png")) shots[file.replace(/\.png$/, "")] = read_png(path.join(dir, file));
  return shots;
}

// ---------------------------------------------------------------- the page

async function open_page(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(url);
  return page;
}

// Waits until the canvas shows exactly shot: now, or in a frame drawn later.
async function await_screen(page, shot, name, timeout_ms) {
  await page.evaluate((b64, width, height) => {
    const bytes = atob(b64), want = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) want[i] = bytes.charCodeAt(i);
    const match = (window.kolikkari_match = { matched: false, least: -1 });
    const same = (pixels, w, h) => {
      if (w !== width || h !== height) return false;
      let differ = 0;
      for (let i = 0; i < pixels.length; i++) if (pixels[i] !== want[i]) differ++;
      if (match.least < 0 || differ < match.least) match.least = differ;
      return differ === 0;
    };
    kolikkari.on_frame = (pixels, w, h) => { if (!match.matched && same(pixels, w, h)) match.matched = true; };
    const now = kolikkari.picture();
    if (now && same(now.data, now.width, now.height)) match.matched = true;
  }, Buffer.from(shot.rgba).toString("base64"), shot.width, shot.height);
  const until = Date.now() + timeout_ms;
  for (;;) {
    const m = await page.evaluate(() => window.kolikkari_match);
    if (m.matched) return;
    if (Date.now() > until) {
      // The canvas as it is, raw RGBA at the mode's own size, to look at.
      const picture = path.join(work_dir, `page-${name}.rgba`);
      const canvas = await page.evaluate(() => {
        const c = kolikkari.picture() || { width: 0, height: 0, data: [] };
        let s = "";
        for (let i = 0; i < c.data.length; i++) s += String.fromCharCode(c.data[i]);
        return [c.width, c.height, btoa(s)];
      });
      fs.writeFileSync(picture, Buffer.from(canvas[2], "base64"));
      throw new Error(`the canvas never showed the driver's ${name} (${m.least} bytes off at best; the page, ${canvas[0]} x ${canvas[1]}: ${picture})`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function press(page, key) {
  await page.keyboard.press(key);
}

// A key as a Finnish layout sends it: the physical key and the character it types.
async function press_layout_key(page, code, key) {
  const cdp = await page.createCDPSession();
  await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", code, key, text: key, unmodifiedText: key });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", code, key });
  await cdp.detach();
}

async function off_shown(page, timeout_ms) {
  await page.waitForFunction(() => kolikkari.off && document.getElementById("screen-box").classList.contains("off"),
    { timeout: timeout_ms, polling: 50 });
  const shown = await page.evaluate(() => getComputedStyle(document.getElementById("off")).display);
  assert.strictEqual(shown, "flex", "the dark screen with its start-again control shows");
}

// Downloads of the page go into a fresh folder NAME of the run's.
async function allow_downloads(page, name) {
  const downloads = path.join(work_dir, name);
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  return downloads;
}

// The path of the one file named like pattern that arrives within 10 s.
async function one_download(downloads, pattern, what) {
  const until = Date.now() + 10000;
  let saved = [];
  while (Date.now() < until) {
    saved = fs.readdirSync(downloads).filter((f) => pattern.test(f));
    if (saved.length === 1) break;
    await sleep(100);
  }
  assert.strictEqual(saved.length, 1, what);
  return path.join(downloads, saved[0]);
}

// ---------------------------------------------------------------- cases

// The screens of one conversion, as tools/screenshots.drive walks them.
async function whole_conversion(page, shots) {
  await await_screen(page, shots["1-title"], "1-title", 10000);
  await press(page, "Space");
  await await_screen(page, shots["2-warning"], "2-warning", 5000);
  await press(page, "Enter");
  await await_screen(page, shots["3-welcome"], "3-welcome", 60000);
  await press(page, "Space");
  await page.keyboard.type("55.5");
  await await_screen(page, shots["4-price"], "4-price", 5000);
  await press(page, "Enter");
  await await_screen(page, shots["5-rounding"], "5-rounding", 30000);
  await press(page, "Enter");
  await await_screen(page, shots["6-progress"], "6-progress", 20000);
  await await_screen(page, shots["7-result"], "7-result", 40000);
  await page.keyboard.type("ab");
  await await_screen(page, shots["8-again"], "8-again", 5000);
  await page.keyboard.type("2");
  await off_shown(page, 5000);
}

// From the title past the warning and the welcome to the price prompt, as
// the umlaut and report scripts walk it.
async function to_price_prompt(page, shots) {
  await await_screen(page, shots["1-title"], "1-title", 10000);
  await press(page, "Space");
  await press(page, "Enter");
  await await_screen(page, shots["2-welcome"], "2-welcome", 60000);
  await press(page, "Space");
}

// ---------------------------------------------------------------- touch

// Taps a touch key by its label's key name, or the picture.
async function tap(page, what) {
  const selector = what === "picture" ? "#screen" : `#touch-keys button[data-key="${what}"]`;
  await page.tap(selector);
}

// The picture whole inside the view, the touch keys shown, below it upright
// and beside it in landscape.
async function check_touch_layout(page, screen, landscape) {
  const l = await page.evaluate(() => {
    const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
    return { view: [innerWidth, innerHeight], picture: r(document.getElementById("screen")),
             keys: Array.from(document.querySelectorAll("#touch-keys button")).map(r),
             shown: !document.getElementById("touch-keys").hidden,
             scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
  });
  const [w, h] = l.view, p = l.picture;
  assert.ok(l.shown, `${screen}: the touch keys show`);
  assert.ok(p[0] >= 0 && p[1] >= 0 && p[2] <= w + 0.5 && p[3] <= h + 0.5, `${screen}: the picture ${p} is inside ${w} x ${h}`);
  assert.ok(Math.abs((p[2] - p[0]) / (p[3] - p[1]) - 4 / 3) < 0.01, `${screen}: the picture is 4:3`);
  assert.ok(l.scroll[0] <= w && l.scroll[1] <= h, `${screen}: nothing scrolls (${l.scroll})`);
  for (const k of l.keys) {
    assert.ok(k[0] >= 0 && k[1] >= 0 && k[2] <= w + 0.5 && k[3] <= h + 0.5, `${screen}: a key ${k} is inside the view`);
    assert.ok(k[2] - k[0] >= 44 && k[3] - k[1] >= 44, `${screen}: a key ${k} is large enough for a thumb`);
    if (landscape) assert.ok(k[0] >= p[2] - 0.5, `${screen}: a key ${k} is beside the picture ${p}`);
    else assert.ok(k[1] >= p[3] - 0.5, `${screen}: a key ${k} is below the picture ${p}`);
  }
}

// A whole conversion by touch alone on an emulated phone, a screenshot of
// every screen into WORK_DIR/touch-NAME.
async function touch_conversion(browser, device_name) {
  const { KnownDevices } = require("puppeteer-core");
  const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "touch");
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  const device = KnownDevices[device_name];
  await page.emulate(device);
  await page.goto(page_url);
  const dir = path.join(work_dir, "screens-" + device_name.replace(/ /g, "-"));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const seen = async (name, timeout_ms) => {
    await await_screen(page, shots[name], name, timeout_ms);
    await check_touch_layout(page, name, device.viewport.isLandscape);
    await page.screenshot({ path: path.join(dir, name + ".png") });
  };
  await seen("1-title", 10000);
  await tap(page, "picture");
  await seen("2-warning", 5000);
  await tap(page, "picture");
  await seen("3-welcome", 60000);
  await tap(page, "picture");
  for (const key of ["5", "5", ".", "5"]) await tap(page, key);
  await seen("4-price", 5000);
  await tap(page, "Enter");
  await seen("5-rounding", 30000);
  await tap(page, "Enter");
  await seen("6-progress", 20000);
  await seen("7-result", 40000);
  await tap(page, "picture");
  await tap(page, "picture");
  await seen("8-again", 5000);
  await tap(page, "2");
  await off_shown(page, 5000);
  await page.screenshot({ path: path.join(dir, "9-off.png") });
  assert.deepStrictEqual(page.errors, []);
  return page;
}

const cases = {
  // Upright: the keys below the picture. Then the system keyboard: ä and ö
  // typed there (as an on-screen keyboard sends them, text without keys).
  async touch_upright(browser) {
    const page = await touch_conversion(browser, "Pixel 5");
    await page.close();
    const shots = driver_shots(path.join(here, "umlaut.drive"), "umlaut");
    const typed = await browser.newPage();
    await typed.emulate(require("puppeteer-core").KnownDevices["iPhone 13"]);
    await typed.goto(page_url);
    await await_screen(typed, shots["1-title"], "1-title", 10000);
    await tap(typed, "picture");
    await tap(typed, "picture");
    await await_screen(typed, shots["2-welcome"], "2-welcome", 60000);
    await tap(typed, "picture");
    await typed.tap("#open-keyboard");
    assert.strictEqual(await typed.evaluate(() => document.activeElement.id), "typed",
      "the keyboard key gives the hidden text field the focus");
    await typed.keyboard.sendCharacter("ä");
    await await_screen(typed, shots["3-umlaut"], "3-umlaut", 5000);
    await tap(typed, "Enter");
    await await_screen(typed, shots["4-answer"], "4-answer", 5000);
    // A key of a keyboard of its own hides the touch keys, and the picture takes the room.
    const before = await typed.evaluate(() => document.getElementById("screen").getBoundingClientRect().height);
    await typed.evaluate(() => document.getElementById("screen").focus());
    await press(typed, "Shift");
    await typed.waitForFunction(() => document.getElementById("touch-keys").hidden, { timeout: 5000 });
    const after = await typed.evaluate(() => document.getElementById("screen").getBoundingClientRect().height);
    assert.ok(after >= before, `the picture keeps at least its size without the keys (${before} to ${after})`);
  },

  // A screen reader's view: the accessibility tree holds the screen's text
  // (Finnish) and the page's own words (English), the title picture described.
  async reader(browser) {
    const shots = driver_shots(path.join(here, "umlaut.drive"), "reader");
    const page = await open_page(browser, page_url);
    const tree_text = async () => {
      const texts = [];
      const walk = (node) => {
        if (node.name) texts.push(node.name);
        for (const child of node.children || []) walk(child);
      };
      walk(await page.accessibility.snapshot({ interestingOnly: false }));
      return texts;
    };
    const holds = async (text) => {
      const until = Date.now() + 5000;
      for (;;) {
        const texts = await tree_text();
        if (texts.some((t) => t.includes(text))) return;
        if (Date.now() > until) throw new Error(`the accessibility tree never held "${text}": ${JSON.stringify(texts)}`);
        await sleep(100);
      }
    };
    await await_screen(page, shots["1-title"], "1-title", 10000);
    await holds("The title picture: the name Kolikkari in gold");
    await press(page, "Space");
    await press(page, "Enter");
    await await_screen(page, shots["2-welcome"], "2-welcome", 60000);
    await press(page, "Space");
    await holds("Nyt voit antaa hinnan markkoina.");
    await holds("Anna hinta väliltä 5 - 86 markkaa.");
    const marks = await page.evaluate(() => {
      const region = document.getElementById("screen-text");
      const line = Array.from(region.children).find((p) => p.textContent.startsWith("Nyt voit"));
      return { live: region.getAttribute("aria-live"), lang: line.closest("[lang]").lang,
               page: document.documentElement.lang,
               description: document.querySelector("meta[name=description]").content };
    });
    assert.deepStrictEqual([marks.live, marks.lang, marks.page], ["polite", "fi", "en"]);
    assert.match(marks.description, /marks into euros/);
    // Every text of the page's own at least 4.5:1 against its background.
    const ratios = await page.evaluate(() => {
      const luminance = (css) => {
        const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map((v) => {
          v /= 255;
          return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const background = (e) => {
        for (; e; e = e.parentElement) {
          const c = getComputedStyle(e).backgroundColor;
          if (!/rgba\(.*, 0\)$/.test(c) && c !== "transparent") return c;
        }
        return "rgb(255, 255, 255)";
      };
      return Array.from(document.querySelectorAll("#off span, #side li, button")).map((e) => {
        const a = luminance(getComputedStyle(e).color), b = luminance(background(e));
        return [e.textContent.slice(0, 20), (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];
      });
    });
    for (const [what, ratio] of ratios) assert.ok(ratio >= 4.5, `"${what}": contrast ${ratio.toFixed(2)}:1`);
  },

  // Any view from 320 x 240 to 4K, at device pixel ratios 1 and 2: the
  // picture whole inside it at 4:3, nothing scrolls, the panel beside or below
  // and never over it. Where whole factors fit (1600 x 1200 device pixels for
  // the title's 320 x 200) the canvas is the PC's picture enlarged unsmoothed,
  // else a whole-factor enlargement that the browser smooths.
  async sizes(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "sizes");
    const page = await open_page(browser, page_url);
    await await_screen(page, shots["1-title"], "1-title", 10000);
    const views = [[320, 240, 1], [640, 480, 1], [1024, 768, 1], [1280, 800, 1], [1920, 1080, 1],
                   [3840, 2160, 1], [1280, 800, 2], [2400, 1200, 1], [1200, 600, 2]];
    for (const [width, height, ratio] of views) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await page.waitForFunction((w) => document.getElementById("screen-box").offsetWidth <= w &&
        window.innerWidth === w, { timeout: 5000 }, width);
      await sleep(100);
      const l = await page.evaluate(() => {
        const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
        const c = document.getElementById("screen");
        return { picture: r(c), side: r(document.getElementById("side")), backing: [c.width, c.height],
                 smooth: c.classList.contains("smooth"),
                 scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
                 broken: Array.from(document.querySelectorAll("#help kbd")).filter((k) => k.getClientRects().length > 1)
                   .map((k) => k.textContent) };
      });
      const view = `${width} x ${height} at ${ratio}`, p = l.picture, s = l.side;
      assert.deepStrictEqual(l.broken, [], `${view}: a key's name in the help is never split over two lines`);
      assert.ok(p[0] >= 0 && p[1] >= 0 && p[2] <= width + 0.5 && p[3] <= height + 0.5, `${view}: the picture ${p} inside`);
      assert.ok(Math.abs((p[2] - p[0]) / (p[3] - p[1]) - 4 / 3) < 0.01, `${view}: the picture ${p} is 4:3`);
      assert.ok(l.scroll[0] <= width && l.scroll[1] <= height, `${view}: nothing scrolls (${l.scroll})`);
      assert.ok(s[2] <= width + 0.5 && s[3] <= height + 0.5, `${view}: the panel ${s} inside`);
      assert.ok(s[2] <= p[0] || s[0] >= p[2] - 0.5 || s[3] <= p[1] || s[1] >= p[3] - 0.5, `${view}: the panel ${s} beside or below the picture ${p}`);
      assert.ok((p[2] - p[0]) * ratio >= Math.min(width, height * 4 / 3) * ratio * 0.5, `${view}: the picture takes the view`);
      const device = [(p[2] - p[0]) * ratio, (p[3] - p[1]) * ratio];
      if (width * ratio === 2400) {
        assert.deepStrictEqual([l.backing, l.smooth, device.map(Math.round)], [[320, 200], false, [1600, 1200]],
          `${view}: whole factors, 5 and 6, unsmoothed`);
      } else {
        assert.ok(l.smooth, `${view}: no whole factors fit, smoothed`);
        // Factors of at least 1: a picture smaller than the PC's is the PC's smoothed down.
        const within = l.backing[0] <= Math.max(320, device[0] + 0.5) && l.backing[1] <= Math.max(200, device[1] + 0.5);
        assert.ok(l.backing[0] % 320 === 0 && l.backing[1] % 200 === 0 && within,
          `${view}: the canvas ${l.backing} is the picture by whole factors, within ${device}`);
      }
    }
  },

  // Landscape: the keys beside the picture.
  async touch_landscape(browser) {
    await touch_conversion(browser, "iPhone 13 landscape");
  },


  // A whole conversion from file://, every screen as the driver shows it, to the power-off.
  async conversion(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "conversion");
    const page = await open_page(browser, page_url);
    await whole_conversion(page, shots);
    assert.deepStrictEqual(page.errors, []);
  },

  // ä typed on the layout's own key shows as ä in the price entry and gets the window's answer.
  async umlaut(browser) {
    const shots = driver_shots(path.join(here, "umlaut.drive"), "umlaut");
    const page = await open_page(browser, page_url);
    await to_price_prompt(page, shots);
    // The Finnish layout's own keys; the other engines' drivers send the characters.
    const umlaut = (code, key) => engine === "chromium" ? press_layout_key(page, code, key) : press(page, key);
    await umlaut("Quote", "ä");
    await await_screen(page, shots["3-umlaut"], "3-umlaut", 5000);
    await press(page, "Enter");
    await await_screen(page, shots["4-answer"], "4-answer", 5000);
    await umlaut("Semicolon", "ö");
    await await_screen(page, shots["5-umlaut"], "5-umlaut", 5000);
    await press(page, "Enter");
    await await_screen(page, shots["6-answer"], "6-answer", 5000);
  },

  // The page is the console: a run-time report (here *Break*) waits for a key,
  // then the program ends and the PC is off.
  async report(browser) {
    const shots = driver_shots(path.join(here, "report.drive"), "report", ["--console"]);
    const page = await open_page(browser, page_url);
    await to_price_prompt(page, shots);
    await page.keyboard.type("12");
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await await_screen(page, shots["3-report"], "3-report", 5000);
    await sleep(1000);
    assert.strictEqual(await page.evaluate(() => kolikkari.off), false, "the report waits for a key");
    await press(page, "Space");
    await off_shown(page, 5000);
  },

  // A reload in the middle of a conversion starts again from the title.
  async reload(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "reload");
    const page = await open_page(browser, page_url);
    await await_screen(page, shots["1-title"], "1-title", 10000);
    await press(page, "Space");
    await await_screen(page, shots["2-warning"], "2-warning", 5000);
    await page.reload();
    await await_screen(page, shots["1-title"], "1-title-again", 10000);
    assert.strictEqual(await page.evaluate(() => kolikkari.off), false);
    await press(page, "Space");
    await await_screen(page, shots["2-warning"], "2-warning-again", 5000);
  },

  // From a static server on 127.0.0.1 that sends no special headers; Ctrl-Alt-Q
  // switches off, the control on the dark screen starts again, and Ctrl-Break
  // twice switches off once more.
  async served(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "served");
    // -u: the port it names must reach us whether or not PYTHONUNBUFFERED is set.
    const server = child_process.spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1", "0"],
      { cwd: path.dirname(page_file), stdio: ["ignore", "pipe", "pipe"] });
    try {
      const port = await new Promise((resolve, reject) => {
        let said = "";
        const listen = (d) => {
          said += d;
          const m = /port (\d+)/.exec(said);
          if (m) resolve(Number(m[1]));
        };
        server.stdout.on("data", listen);
        server.stderr.on("data", listen);
        server.on("exit", () => reject(new Error("the static server did not start: " + said)));
        setTimeout(() => reject(new Error("the static server named no port within 10 s: " + said)), 10000);
      });
      const asked = [];
      const page = await browser.newPage();
      await page.setViewport({ width: 1024, height: 768 });
      page.errors = [];
      page.on("pageerror", (e) => page.errors.push(e.message));
      page.on("request", (r) => asked.push(new URL(r.url()).pathname));
      await page.evaluateOnNewDocument(() => {
        window.addEventListener("pageshow", (e) => { window.restored = e.persisted; });
      });
      await page.goto(`http://127.0.0.1:${port}/kolikkari.html`);
      await await_screen(page, shots["1-title"], "1-title", 10000);
      // Away and back: from the back/forward cache the PC comes back as it was.
      await sleep(500);
      assert.deepStrictEqual(asked.filter((p) => p !== "/kolikkari.html"), [],
        "the page asks for nothing else (no favicon)");
      await press(page, "Space");
      await await_screen(page, shots["2-warning"], "2-warning", 5000);
      await page.goto(`http://127.0.0.1:${port}/`);
      await page.goBack();
      assert.strictEqual(await page.evaluate(() => window.restored), true, "the page came from the back/forward cache");
      assert.strictEqual(await page.evaluate(() => kolikkari.off), false, "the PC is still on");
      await press(page, "Enter");
      await await_screen(page, shots["3-welcome"], "3-welcome", 60000);
      await page.keyboard.down("Control");
      await page.keyboard.down("Alt");
      await page.keyboard.press("KeyQ");
      await page.keyboard.up("Alt");
      await page.keyboard.up("Control");
      await off_shown(page, 5000);
      // Starting again is a fresh page: the title once more.
      await page.click("#start-again");
      await page.waitForFunction(() => !kolikkari.off && kolikkari.frames > 0, { timeout: 10000 });
      await await_screen(page, shots["1-title"], "1-title-again", 10000);
      // Ctrl-Break twice within a second switches off too, as in the window.
      await page.keyboard.down("Control");
      await page.keyboard.press("Pause");
      await page.keyboard.press("Pause");
      await page.keyboard.up("Control");
      await off_shown(page, 5000);
      assert.deepStrictEqual(page.errors, []);
    } finally {
      server.kill();
    }
  },

  // No keyboard trap: F6 takes the keys to the controls, Tab moves among
  // them and the PC gets nothing meanwhile; a click on the picture gives them
  // back. Zoom and history stay the browser's; Tab on the picture is the PC's.
  async focus(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "focus");
    const page = await open_page(browser, page_url);
    await await_screen(page, shots["1-title"], "1-title", 10000);
    await page.evaluate(() => {
      window.kept = {};
      window.addEventListener("keydown", (e) => { window.kept[e.code + (e.ctrlKey ? "+ctrl" : "") +
        (e.altKey ? "+alt" : "")] = !e.defaultPrevented; });
    });
    const focused = () => page.evaluate(() => document.activeElement.id);
    await press(page, "F6");
    assert.strictEqual(await focused(), "full-screen", "F6 goes to the first control");
    await press(page, "Tab");
    assert.strictEqual(await focused(), "save-picture", "Tab to the next");
    await page.keyboard.down("Shift");
    await press(page, "Tab");
    await page.keyboard.up("Shift");
    assert.strictEqual(await focused(), "full-screen", "Shift-Tab back");
    await press(page, "KeyX");
    await sleep(600);
    await await_screen(page, shots["1-title"], "1-title-kept", 1000);
    await page.click("#screen");
    assert.strictEqual(await focused(), "screen");
    for (const [modifier, code] of [["Control", "Minus"], ["Control", "Equal"], ["Control", "Digit0"],
      ["Alt", "ArrowLeft"], [null, "Tab"]]) {
      if (modifier) await page.keyboard.down(modifier);
      await press(page, code);
      if (modifier) await page.keyboard.up(modifier);
    }
    const kept = await page.evaluate(() => window.kept);
    assert.deepStrictEqual([kept["Minus+ctrl"], kept["Equal+ctrl"], kept["Digit0+ctrl"], kept["ArrowLeft+alt"],
      kept["Tab"]], [true, true, true, true, false], JSON.stringify(kept));
    // The Tab went to the PC: the title goes on.
    await await_screen(page, shots["2-warning"], "2-warning", 5000);
    await page.close();
  },

  // The full-screen control and Alt-Enter; the saved picture is the screen at its own size.
  async controls(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "controls");
    const page = await open_page(browser, page_url);
    await await_screen(page, shots["1-title"], "1-title", 10000);
    const downloads = await allow_downloads(page, "downloads");
    await page.click("#save-picture");
    const picture = read_png(await one_download(downloads, /^kolikkari-.*\.png$/, "one picture saved"));
    const title = shots["1-title"];
    assert.strictEqual(`${picture.width}x${picture.height}`, `${title.width}x${title.height}`);
    assert.ok(Buffer.compare(picture.rgba, title.rgba) === 0, "the saved picture is the title screen");
    // As seen: the picture at its size on the screen, 4:3.
    await page.click("#save-seen");
    let seen = [];
    for (const until = Date.now() + 10000; Date.now() < until; await sleep(100)) {
      seen = fs.readdirSync(downloads).filter((f) => /^kolikkari-.*-4x3\.png$/.test(f));
      if (seen.length === 1) break;
    }
    assert.strictEqual(seen.length, 1, "one picture as seen saved");
    const as_seen = read_png(path.join(downloads, seen[0]));
    const on_screen = await page.evaluate(() => document.getElementById("screen").getBoundingClientRect().width);
    assert.ok(Math.abs(as_seen.width - on_screen) <= 1, `as wide as on the screen (${as_seen.width}, ${on_screen})`);
    assert.ok(Math.abs(as_seen.width / as_seen.height - 4 / 3) < 0.01, `4:3 (${as_seen.width} x ${as_seen.height})`);
    // Its middle row's colours are the title's (it is the same picture, enlarged).
    const colours = (p) => new Set(Array.from({ length: p.width }, (_, x) => p.rgba.readUInt32BE(4 * (x + p.width * (p.height >> 1)))));
    const common = [...colours(as_seen)].filter((c) => colours(title).has(c)).length;
    assert.ok(common > 20, `the picture as seen shows the title's colours (${common} in common)`);
    await page.click("#full-screen");
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    // The picture follows: the largest 4:3 fit of the whole screen.
    await page.waitForFunction(() => {
      const c = document.getElementById("screen").getBoundingClientRect();
      return Math.abs(c.width / c.height - 4 / 3) < 0.01 &&
        (Math.abs(c.width - innerWidth) < 2 || Math.abs(c.height - innerHeight) < 2);
    }, { timeout: 5000 });
    await page.close();

    // Alt-Enter too. Leaving the full screen again is not tried: headless
    // Chromium closes the page then.
    const keyed = await open_page(browser, page_url);
    await await_screen(keyed, shots["1-title"], "1-title-keyed", 10000);
    await keyed.keyboard.down("Alt");
    await keyed.keyboard.press("Enter");
    await keyed.keyboard.up("Alt");
    await keyed.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await keyed.close();

    // A browser without WebAssembly gets a sentence, not a blank page.
    const old = await browser.newPage();
    await old.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await old.goto(page_url);
    const said = await old.evaluate(() => {
      const p = document.getElementById("no-wasm");
      return p.hidden ? "" : p.textContent;
    });
    assert.match(said, /needs a browser with WebAssembly/);
    await old.close();
  },

  // Ctrl-F6 starts a recording and the Record control stops it: a GIF
  // download of 640 x 480 that Chromium's own decoder plays with the frames
  // and delays the file holds (the warning blinks: a frame each half second).
  async recording(browser) {
    const shots = driver_shots(path.join(source_dir, "tools", "screenshots.drive"), "recording");
    const page = await open_page(browser, page_url);
    await await_screen(page, shots["1-title"], "1-title", 10000);
    const downloads = await allow_downloads(page, "recordings");
    await page.keyboard.down("Control");
    await page.keyboard.press("F6");
    await page.keyboard.up("Control");
    assert.strictEqual(await page.$eval("#record", (b) => b.textContent), "Stop recording");
    await sleep(1000);
    await press(page, "Space");
    await await_screen(page, shots["2-warning"], "2-warning", 5000);
    await sleep(2500);
    await page.click("#record");
    assert.strictEqual(await page.$eval("#record", (b) => b.textContent), "Record");
    const bytes = fs.readFileSync(await one_download(downloads, /^kolikkari-.*\.gif$/, "one recording saved"));
    const delays = gif_delays(bytes);
    assert.ok(delays.length >= 5, `the title and the blinking warning: ${delays.length} frames`);
    const total = delays.reduce((a, b) => a + b, 0);
    assert.ok(total >= 300 && total <= 600, `it lasts about 3.5 s: ${total} hundredths`);
    // Chromium's own decoder: each frame as the file has it; the README's
    // recording, made by the driver, too.
    const readme = fs.readFileSync(path.join(source_dir, "docs", "conversion.gif"));
    for (const [what, gif] of [["the page's recording", bytes], ["docs/conversion.gif", readme]]) {
      const played = await page.evaluate(async (b64) => {
        const data = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const decoder = new ImageDecoder({ data, type: "image/gif" });
        await decoder.tracks.ready;
        await decoder.completed;
        const track = decoder.tracks.selectedTrack;
        const frames = [];
        for (let i = 0; i < track.frameCount; i++) {
          const { image } = await decoder.decode({ frameIndex: i });
          frames.push({ width: image.displayWidth, height: image.displayHeight, us: image.duration });
          image.close();
        }
        return { animated: track.animated, frames };
      }, gif.toString("base64"));
      const held = gif_delays(gif);
      assert.ok(played.animated, `Chromium plays ${what} as an animation`);
      assert.deepStrictEqual(played.frames.map((f) => `${f.width}x${f.height}`),
        held.map(() => "640x480"), what);
      assert.deepStrictEqual(played.frames.map((f) => f.us / 10000), held, `${what}: each frame for its delay`);
    }
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  },
};

// The delays of a GIF's frames in hundredths, read from its graphic control
// blocks by walking the blocks as the format lays them out.
function gif_delays(bytes) {
  assert.strictEqual(bytes.subarray(0, 6).toString("latin1"), "GIF89a");
  let at = 13 + (bytes[10] & 0x80 ? 3 << ((bytes[10] & 7) + 1) : 0);
  const delays = [];
  const skip_sub_blocks = () => {
    while (bytes[at] !== 0) at += bytes[at] + 1;
    at++;
  };
  while (at < bytes.length && bytes[at] !== 0x3b) {
    if (bytes[at] === 0x21) {
      if (bytes[at + 1] === 0xf9) delays.push(bytes.readUInt16LE(at + 4));
      at += 2;
      skip_sub_blocks();
    } else {
      assert.strictEqual(bytes[at], 0x2c, `a block at ${at}`);
      const fields = bytes[at + 9];
      at += 10 + (fields & 0x80 ? 3 << ((fields & 7) + 1) : 0) + 1;
      skip_sub_blocks();
    }
  }
  return delays;
}

(async () => {
  const run = cases[test_case];
  if (!run) {
    console.error(`page_tests.js: no case ${test_case}; cases: ${Object.keys(cases).join(", ")}`);
    process.exit(2);
  }
  fs.mkdirSync(work_dir, { recursive: true });
  // The touch cases' browser has a touch screen (Firefox's from its start).
  const browser = await start_engine(engine, { touch: test_case.startsWith("touch_") });
  try {
    await run(browser);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e.stack || e.message);
  process.exit(1);
});
