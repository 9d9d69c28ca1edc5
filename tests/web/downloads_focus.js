// Save picture in Firefox ESR with its window shown (run in xvfb-run), as a
// person meets it: X's own clicks and keys (xdotool), the downloads panel
// that Firefox opens on a download. Headless Firefox has no panel.
//   node downloads_focus.js BUILD_DIR WORK_DIR
// After each save, either the keys stayed with the page or the page says
// where they are; Esc, or a click on the picture, gives them back, and the
// next key typed reaches the PC (its picture changes).
"use strict";
const assert = require("assert");
const child_process = require("child_process");
const fs = require("fs");
const path = require("path");
const { puppeteer } = require("./browser.js");

const [build_dir, work_dir] = process.argv.slice(2).map((p) => path.resolve(p));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const firefox = child_process.execFileSync("sh", ["-c", "command -v firefox-esr || command -v firefox"],
                                           { encoding: "utf8" }).trim();
// Firefox and xdotool in a UTF-8 locale, as on a desktop: in the C locale
// (ctest's, for a user with no LANG) the window's name "Kolikkari — Mozilla
// Firefox" cannot be read back, and xdotool matches nothing.
const utf8_env = { ...process.env, LC_ALL: "C.UTF-8" };
const xdotool = (...args) => child_process.execFileSync("xdotool", args, { encoding: "utf8", env: utf8_env }).trim();

async function until(what, check, timeout_ms) {
  for (const end = Date.now() + timeout_ms; Date.now() < end; await sleep(50)) if (await check()) return;
  assert.fail(`${what} within ${timeout_ms} ms`);
}

// A sum of the picture as the PC holds it.
const picture_sum = (page) => page.evaluate(() => {
  const d = kolikkari.picture().data;
  let h = 0;
  for (let i = 0; i < d.length; i++) h = (Math.imul(h, 31) + d[i]) | 0;
  return h;
});

// Where an element's middle is on the X screen.
const on_screen = (page, id) => page.evaluate((id) => {
  const r = document.getElementById(id).getBoundingClientRect();
  return [Math.round(window.mozInnerScreenX + r.x + r.width / 2), Math.round(window.mozInnerScreenY + r.y + r.height / 2)];
}, id);

async function click(page, id) {
  const [x, y] = await on_screen(page, id);
  xdotool("mousemove", "--sync", String(x), String(y));
  xdotool("click", "1");
}

(async () => {
  fs.rmSync(work_dir, { recursive: true, force: true });
  const profile = path.join(work_dir, "profile"), downloads = path.join(work_dir, "downloads");
  fs.mkdirSync(profile, { recursive: true });
  fs.mkdirSync(downloads);
  const browser = await puppeteer.launch({
    browser: "firefox", executablePath: firefox, headless: false, userDataDir: profile, env: utf8_env,
    // Saved without a question into the run's folder; the panel opens as it
    // does by default.
    extraPrefsFirefox: { "browser.download.dir": downloads, "browser.download.folderList": 2,
                         "browser.download.useDownloadDir": true,
                         "browser.download.always_ask_before_handling_new_types": false },
  });
  try {
    const page = await browser.newPage();
    await page.goto("file://" + path.join(build_dir, "web", "kolikkari.html"));
    await page.waitForFunction(() => window.kolikkari && kolikkari.running && "320x200" in kolikkari.size_ms,
                               { polling: 50, timeout: 20000 });
    // The window may take its title, or be shown, after the page has run.
    let window_id = "";
    await until("Firefox's window named Kolikkari", () => {
      try {
        window_id = xdotool("search", "--onlyvisible", "--name", "Kolikkari").split("\n")[0];
      } catch (e) {
        return false; // xdotool fails while no window matches
      }
      return window_id !== "";
    }, 15000);
    xdotool("windowfocus", "--sync", window_id);
    await until("the page has the keys", () => page.evaluate(() => document.hasFocus()), 5000);

    // A save at the title, given back with Esc, then one at the warning,
    // given back with a click on the picture; after each a key goes on.
    const text = () => page.evaluate(() => {
      kolikkari.read_text();
      return document.getElementById("screen-text").textContent;
    });
    let saved = 0;
    for (const [screen, back, key, gone] of [["title", "Escape", "space", null],
                                             ["warning", "picture", "Return", "File allocation table overloaded."]]) {
      if (gone) await until(`the ${screen}`, async () => (await text()).includes(gone), 5000);
      const picture = await picture_sum(page);
      await click(page, "save-picture");
      saved++;
      await until(`the ${screen} saved`, () => fs.readdirSync(downloads).filter((f) => /^kolikkari-.*\.png$/.test(f)).length === saved, 10000);
      await sleep(1000);
      const state = await page.evaluate(() => {
        const note = document.getElementById("keys-away");
        return { focus: document.hasFocus(), told: !!note && !note.hidden };
      });
      console.log(`saved the ${screen}: the page ${state.focus ? "kept" : "lost"} the keys` +
                  `${state.told ? " and says where they are" : ""}`);
      if (!state.focus) {
        assert.ok(state.told, "the page says where the keys went");
        if (back === "Escape") xdotool("key", "Escape");
        else await click(page, "screen");
        await until(`${back} gives the keys back`, () => page.evaluate(() => document.hasFocus()), 5000);
        await until("the note goes", () => page.evaluate(() => document.getElementById("keys-away").hidden), 2000);
      }
      assert.strictEqual(await page.evaluate(() => document.activeElement.id), "screen", "the picture has the keys");
      xdotool("key", key);
      if (gone) await until(`${key} after the save reaches the PC`, async () => !(await text()).includes(gone), 5000);
      else await until(`${key} after the save reaches the PC`, async () => (await picture_sum(page)) !== picture, 5000);
    }
  } finally {
    await browser.close();
  }
  fs.rmSync(work_dir, { recursive: true, force: true });
  console.log("ok");
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
