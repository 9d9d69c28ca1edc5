// The page's browsers besides Chromium, behind the few calls the tests make
// of a puppeteer page (goto, evaluate, waitForFunction, keyboard, close):
// Firefox ESR through puppeteer-core over WebDriver BiDi, WebKitGTK through
// WebKitWebDriver (W3C WebDriver over HTTP; the tests run it under Xvfb).
//
// A touch screen: Chromium's pages get one from page.emulate (over CDP).
// Firefox ESR does not know BiDi's emulation.setTouchOverride, so a browser
// for touch is started with a phone's prefs; puppeteer's viewport, device
// pixel ratio, orientation and touchscreen (input.performActions with a
// "touch" pointer) work over BiDi as they are. WebKitGTK cannot be one: its
// maxTouchPoints is 0 and its pointer fine without a touch device in the
// display, and its driver performs a "touch" pointer's actions as a mouse's.
"use strict";
const child_process = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { start_browser, puppeteer } = require("./browser.js");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function on_path(names) {
  for (const dir of (process.env.PATH || "").split(":"))
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  throw new Error(`none of ${names.join(", ")} on PATH`);
}

// Puppeteer's key names that BiDi and WebDriver spell as the character.
const characters = { Space: " " };
// WebDriver's code points for named keys.
const webdriver_keys = { Enter: "\uE007", Backspace: "\uE003", Shift: "\uE008", Control: "\uE009",
                         Alt: "\uE00A", Escape: "\uE00C", Space: " " };

// What a phone's Firefox says of itself: touch points, touch events, a
// coarse pointer without hover as its only one, and scroll bars over the
// content (a desktop's take a strip of the panel beside the picture).
const touch_prefs = {
  "dom.maxtouchpoints.testing.value": 5,
  "dom.w3c_touch_events.enabled": 1,
  "ui.primaryPointerCapabilities": 1,
  "ui.allPointerCapabilities": 1,
  "ui.useOverlayScrollbars": 1,
};

async function start_firefox({ touch = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kolikkari-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox", executablePath: on_path(["firefox-esr", "firefox"]), headless: true,
    userDataDir: profile, extraPrefsFirefox: touch ? touch_prefs : {},
  });
  const new_page = browser.newPage.bind(browser);
  browser.newPage = async () => {
    const page = await new_page();
    const press = page.keyboard.press.bind(page.keyboard);
    page.keyboard.press = (key) => press(characters[key] || key);
    return page;
  };
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

function free_port() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One WebKitWebDriver session as a browser with one page at a time.
async function start_webkit() {
  const port = await free_port();
  const driver = child_process.spawn(on_path(["WebKitWebDriver"]), [`--port=${port}`],
    { stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  driver.stderr.on("data", (d) => { said = (said + d).slice(-2000); });
  const call = async (method, where, body) => {
    const r = await fetch(`http://127.0.0.1:${port}${where}`, {
      method, headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await r.json();
    if (answer.value && answer.value.error) throw new Error(`WebDriver ${where}: ${answer.value.message}`);
    return answer.value;
  };
  let session = null;
  for (const until = Date.now() + 10000; !session; await sleep(100)) {
    try {
      session = (await call("POST", "/session", { capabilities: {} })).sessionId;
    } catch (e) {
      if (Date.now() > until) throw new Error(`WebKitWebDriver did not start: ${e.message} ${said}`);
    }
  }
  const s = `/session/${session}`;
  const evaluate = (fn, ...args) =>
    call("POST", `${s}/execute/sync`, { script: `return (${fn}).apply(null, arguments);`, args });
  const keys = (actions) => call("POST", `${s}/actions`, { actions: [{ type: "key", id: "keys", actions }] });
  const value = (key) => webdriver_keys[key] || key;
  const page = {
    errors: [],
    goto: (url) => call("POST", `${s}/url`, { url }),
    setViewport: ({ width, height }) => call("POST", `${s}/window/rect`, { width, height }),
    evaluate,
    async waitForFunction(fn, { timeout = 30000, polling = 50 } = {}) {
      for (const until = Date.now() + timeout; ; await sleep(polling)) {
        if (await evaluate(fn)) return;
        if (Date.now() > until) throw new Error(`timed out waiting for ${fn}`);
      }
    },
    keyboard: {
      press: (key) => keys([{ type: "keyDown", value: value(key) }, { type: "keyUp", value: value(key) }]),
      down: (key) => keys([{ type: "keyDown", value: value(key) }]),
      up: (key) => keys([{ type: "keyUp", value: value(key) }]),
      async type(text) {
        for (const c of text) await page.keyboard.press(c);
      },
    },
    on() {},
    close: async () => {},
  };
  return {
    pid: driver.pid,
    newPage: async () => page,
    close: async () => {
      try {
        await call("DELETE", s);
      } finally {
        driver.kill();
      }
    },
  };
}

// The engine's browser; its pid is the process every process of it descends
// from. With touch its pages are on a touch screen where page.emulate asks
// for one.
async function start_engine(name, { touch = false } = {}) {
  let browser;
  if (name === "chromium") browser = await start_browser();
  else if (name === "firefox") browser = await start_firefox({ touch });
  else if (name === "webkit" && touch) throw new Error("WebKitGTK cannot emulate a touch screen");
  else if (name === "webkit") return start_webkit();
  else throw new Error(`no engine ${name}`);
  browser.pid = browser.process().pid;
  return browser;
}

module.exports = { start_engine };
