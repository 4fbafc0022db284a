import puppeteer from 'puppeteer-core';
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
page.on('pageerror', (e) => console.log('pageerror', String(e)));
page.on('error', (e) => console.log('error', String(e)));
await page.goto('file:///tmp/webdbg/p1.html#');
await page.waitForFunction(() => document.body.dataset.generation === '1'); await page.evaluate(() => { window.log = []; const a = document.getElementById('program'); for (const e of ['beforeinput', 'input']) a.addEventListener(e, (ev) => window.log.push(e + ' ' + ev.inputType + ' ' + a.value.length + ' ' + (ev.data ?? '').length)); });
const lines = [];
for (let i = 0; i < 10000; ++i) lines.push(`while (x${i} <= 10) { total = total + x${i} * 2.5; } // line ${i}`);
const text = lines.join('\n') + '\n';
for (const z of ['', 'z', '']) {
  await page.evaluate(() => document.getElementById('program').select());
  await page.bringToFront();
  await page.focus('#program');
  await page.evaluate((text) => {
    const area = document.getElementById('program');
    const holder = document.createElement('textarea');
    document.body.append(holder);
    holder.value = text;
    holder.select();
    window.copied = document.execCommand('copy') + ' ' + document.hasFocus() + ' ' + document.activeElement.id;
    holder.remove();
    area.focus();
  }, text + z);
  await new Promise((r) => setTimeout(r, 500)); const t0 = Date.now();
  await page.keyboard.press('KeyV', { commands: ['Paste'] });
  console.log('pressed', Date.now() - t0);
  await new Promise((r) => setTimeout(r, 3000));
  console.log(z, JSON.stringify(await page.evaluate(() => [document.getElementById('program').value.length, document.body.dataset.generation, '-', document.body.dataset.rescanned, document.body.dataset.phases, window.copied, window.log.splice(0)])));
}
await browser.close();
