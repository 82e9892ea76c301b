// The page's tests in Gecko: a system Firefox, headless, driven over
// WebDriver BiDi by puppeteer-core, for the Python tests (browser.py),
// which start this script and speak to it one JSON line at a time.
//
//   node gecko-bridge.js FIREFOX PROFILE
//
// Each line on standard input is a request, {"op": NAME, "args": [...]};
// each line on standard output is its answer, {"value": ...} or
// {"error": "..."}, in the same order. The ops are the few calls of a
// WebDriver that the tests make: open, url, script, asyncScript, keys,
// click, viewport, quit. A script is a function's body that reads its
// arguments from `arguments`, as WebDriver's scripts do; an asynchronous
// one ends by calling the last of them.
"use strict";

const readline = require("readline");
const puppeteer = require("puppeteer-core");

const [firefox, profile] = process.argv.slice(2);

// Firefox's own services would look up hosts as it starts: puppeteer's
// profile points them at dummy.test, which resolves here and nowhere else.
// file:// pages get the origins that a user's Firefox gives them.
const PREFERENCES = {
  "network.dns.localDomains": "dummy.test",
  "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false,
  "dom.push.connection.enabled": false,
  "browser.safebrowsing.update.enabled": false,
  "security.fileuri.strict_origin_policy": true,
};

let page = null;

const OPS = {
  async open(url) {
    await page.goto(url, { waitUntil: "load", timeout: 60000 });
    return null;
  },
  async url() {
    return page.url();
  },
  async script(body, args) {
    return page.evaluate(new Function(body), ...args);
  },
  async asyncScript(body, args) {
    // The callback that WebDriver's asynchronous scripts call last.
    const wrapped = new Function(
      "return new Promise((done) => {" +
      " (function () {" + body + "\n}).apply(null, Array.from(arguments).concat([done]));" +
      " });");
    return page.evaluate(wrapped, ...args);
  },
  async keys(actions) {
    for (const [kind, key] of actions) {
      if (kind === "press") await page.keyboard.press(key);
      else if (kind === "down") await page.keyboard.down(key);
      else if (kind === "up") await page.keyboard.up(key);
      else if (kind === "type") await page.keyboard.type(key);
      else throw new Error(`no key action ${kind}`);
    }
    return null;
  },
  async click(selector) {
    await page.click(selector);
    return null;
  },
  async viewport(width, height) {
    await page.setViewport({ width, height });
    return null;
  },
};

async function main() {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefox,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: PREFERENCES,
    env: { ...process.env, MOZ_REMOTE_SETTINGS_DEVTOOLS: "1" },
    protocolTimeout: 60000,
  });
  page = (await browser.pages())[0] || (await browser.newPage());
  const answer = (reply) => process.stdout.write(JSON.stringify(reply) + "\n");
  answer({ value: "ready" });

  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const { op, args } = JSON.parse(line);
    if (op === "quit") {
      break;
    }
    try {
      if (!Object.hasOwn(OPS, op)) throw new Error(`no op ${op}`);
      const value = await OPS[op](...args);
      answer({ value: value === undefined ? null : value });
    } catch (error) {
      answer({ error: String(error && error.stack || error) });
    }
  }
  await browser.close();
}

main().catch((error) => {
  process.stdout.write(JSON.stringify({ error: String(error && error.stack || error) }) + "\n");
  process.exit(1);
});
