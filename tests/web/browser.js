// Starting the system's Chromium headless for the page's tests and web_drive:
// a fresh profile, nothing fetched, never a browser of npm's own.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
// The driver from NODE_PATH, else where the test command (build/tests/web)
// or npm ci in this folder put it.
function load_driver() {
  for (const at of [null, path.join(__dirname, "..", "..", "build", "tests", "web"), __dirname]) {
    try {
      return require(at ? require.resolve("puppeteer-core", { paths: [at] }) : "puppeteer-core");
    } catch (e) {}
  }
  throw new Error("no browser driver (puppeteer-core): run `./build.sh test -R web.setup` first");
}
const puppeteer = load_driver();

function chromium_path() {
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  }
  throw new Error("no chromium on PATH (install the chromium package)");
}

async function start_browser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kolikkari-chromium-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromium_path(), headless: true, args, ignoreDefaultArgs: ["--headless=new"],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

module.exports = { start_browser, puppeteer };
