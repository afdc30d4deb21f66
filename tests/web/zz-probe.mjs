import { startStudio, launchBrowser, openStudio, screenshot } from './harness.mjs';
const studio = await startStudio();
const browser = await launchBrowser();
try {
  const { page, problems } = await openStudio(browser, studio.url);
  console.log(await page.evaluate(() => [document.querySelector('#curve').clientWidth, document.querySelector('.curve-view').getAttribute('viewBox'), document.querySelector('.curve-view').getBoundingClientRect().width]));
  console.log(problems);
} catch (e) { console.log('ERR', e.message); }
await browser.close(); console.log('exit', await studio.stop());
