// What the studio's browser tests share: the built tool and module, a
// running `quorbel studio`, and Debian's Chromium driven by puppeteer-core
// with a fresh profile, no network services and no sandbox only as root.

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '..', '..');
export const buildDir = process.env.QUORBEL_BUILD ?? path.join(repo, 'build');
export const buildWebDir = process.env.QUORBEL_BUILD_WEB ?? path.join(repo, 'build-web');
export const quorbel = path.join(buildDir, 'quorbel');
// Screenshots of the main states, kept with the build.
export const shotsDir = path.join(buildDir, 'studio-screenshots');

// Chromium from QUORBEL_CHROMIUM or CHROME_PATH, else the first on PATH.
export function chromiumPath() {
  for (const setting of [process.env.QUORBEL_CHROMIUM, process.env.CHROME_PATH]) {
    if (setting) return setting;
  }
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium found: install it with scripts/setup web, or set QUORBEL_CHROMIUM');
}

export function scratchDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `quorbel-${prefix}-`));
}

// Runs the tool; returns {status, stdout, stderr}.
export function runQuorbel(args, options = {}) {
  const result = spawnSync(quorbel, args, { encoding: options.encoding ?? 'utf8', maxBuffer: 64 << 20, ...options });
  if (result.error) throw result.error;
  return result;
}

// `quorbel studio` on a free port: {url, stop()}.
export async function startStudio() {
  const child = spawn(quorbel, ['studio'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`quorbel studio printed no URL: ${output}`)), 10000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[0]);
      }
    });
    child.stderr.on('data', (chunk) => {
      output += chunk;
    });
    child.on('exit', (code) => reject(new Error(`quorbel studio exited with ${code}: ${output}`)));
  });
  return {
    url,
    child,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve(child.exitCode);
        child.on('exit', (code) => resolve(code));
        child.kill('SIGINT');
      }),
  };
}

export async function launchBrowser() {
  const profile = scratchDir('chromium-profile');
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required',
    '--window-size=1280,720',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    defaultViewport: { width: 1280, height: 720 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page of the studio with every console error and page error collected,
// and downloads going to `downloads`.
export async function openStudio(browser, url, downloads) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request: ${request.url()} ${request.failure()?.errorText}`));
  if (downloads) {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready, { timeout: 20000 });
  const ready = await page.evaluate(() => document.body.dataset.ready);
  if (ready !== 'yes') throw new Error(`the studio did not start: ${await page.$eval('#status', (n) => n.textContent)}`);
  await curvesSettled(page);
  return { page, problems };
}

// Waits until the full-resolution curves of the current settings are drawn.
export async function curvesSettled(page) {
  await page.waitForFunction(() => document.body.dataset.curves === 'ready', { timeout: 30000 });
}

// Waits for a downloaded file to appear complete; returns its path.
export async function downloaded(folder, name, timeoutMs = 20000) {
  const file = path.join(folder, name);
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return file;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`no download of ${name} in ${folder}: ${fs.readdirSync(folder).join(', ')}`);
}

export async function screenshot(page, name, options = {}) {
  fs.mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: path.join(shotsDir, `${name}.png`), ...options });
}

// Waits until the response view has fitted itself to its container after a
// viewport change. Polled on a timer rather than on animation frames, which a
// loaded machine can hold back; a viewport that switches to touch reloads the
// page, so the studio may not be there yet at the first look. On a timeout the
// message says where the view and its container stood.
export async function viewFitted(page, timeout = 60000) {
  try {
    await page.waitForFunction(() => {
      const studio = window.quorbelStudio;
      const curve = document.querySelector('#curve');
      return Boolean(studio?.view && curve) && Math.abs(studio.view.width - curve.clientWidth) < 2;
    }, { polling: 100, timeout });
  } catch (error) {
    const state = await page
      .evaluate(() => `view ${window.quorbelStudio?.view?.width}, container ${document.querySelector('#curve')?.clientWidth}, window ${window.innerWidth}`)
      .catch(() => 'unreadable');
    throw new Error(`the response view did not fit its container (${state}): ${error.message}`);
  }
}
