// The class server in headless Chromium: the server started on a free loopback port, three
// students' pages (a game stabilised by keys, one fallen, a forged record refused), the board
// that follows with the game's own podium and ranking screens, and the teacher who removes a game.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, site, top } from './browser.mjs';
import { keysOf, nextKeyWait, press, screenshot } from './session.mjs';

const binary = process.env.PALINDRETO_CLASS_SERVER ?? path.join(top, 'build/dev/server/palindreto-classe');

// The forces typed in the stabilised fixture's game, check by check.
function typedForces(file) {
  const lines = readFileSync(path.join(top, 'tests/records/fixtures', file), 'utf8').split('\n');
  const start = lines.findIndex((line) => line.startsWith('controllo,'));
  return lines.slice(start + 1).map((line) => line.split(',')[9]).filter((text) => text !== undefined && text !== '');
}

let server;
let work;
let url;
let key;
let browser;

before(async () => {
  if (!existsSync(path.join(site, 'index.html'))) throw new Error(`no built page in ${site}: run tools/web.sh --build-only`);
  work = mkdtempSync(path.join(tmpdir(), 'palindreto-classe-'));
  server = spawn(binary, ['--db', path.join(work, 'classe.db'), '--porta', '0', '--indirizzo', '127.0.0.1',
    '--sito', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  let printed = '';
  await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      if (printed.includes('Ctrl+C')) resolve();
    });
    server.on('exit', (code) => reject(new Error('the class server ended: ' + code + '\n' + printed)));
  });
  url = printed.match(/http:\/\/127\.0\.0\.1:\d+\//)[0];
  key = printed.match(/Chiave del docente.*: ([A-Z0-9-]{19})/)[1];
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

// A student's page: joins the class and plays the keys' lines after the title and the tune.
async function play(code, name, lines, { offline = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(url + '?classe=' + code);
  await page.waitForFunction(() => window.palindretoStats.state === 'ready');
  await page.waitForSelector('#classe');
  assert.equal(await page.inputValue('#classe-codice'), code, 'the QR code\'s address fills in the code');
  await page.fill('#classe-nome', name);
  await page.click('#classe-entra button');
  await page.waitForSelector('#classe-dentro:not([hidden])');
  // A dropped network: the page plays on and keeps the record for later.
  if (offline) await context.setOffline(true);
  await page.focus('#screen');
  await press(page, 'x');
  let waits = 0;
  for (const line of ['k', 'k', '{Space}', name + '{Enter}', ...lines]) {
    waits = await nextKeyWait(page, waits);
    for (const k of keysOf(line)) await press(page, k);
  }
  return { context, page };
}

test('three students, the board and the teacher', { timeout: 600000 }, async () => {
  // The teacher makes the class.
  const teacher = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await teacher.goto(url + 'docente');
  await teacher.fill('#chiave', key);
  await teacher.click('#accesso button');
  await teacher.waitForSelector('#dentro:not([hidden])');
  await teacher.fill('#nuova-nome', '3ª B <script>');
  await teacher.click('#nuova button');
  await teacher.waitForSelector('#classe:not([hidden])');
  const code = (await teacher.textContent('#classe-titolo')).match(/\(([A-Z0-9]{4})\)/)[1];
  assert.match(await teacher.textContent('#classi'), /3ª B <script>/, 'what was typed shows as text');

  // The board: the game's program with --lavagna, started by a click so that it may sound.
  const board = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  const boardProblems = [];
  board.on('pageerror', (error) => boardProblems.push(error.message));
  await board.goto(url + 'lavagna/' + code);
  await board.waitForFunction(() => window.palindretoLavagna.updates >= 1 && window.palindretoStats.state === 'ready');
  await board.click('#start');
  await board.waitForFunction(() => window.palindretoStats.state === 'running' && window.palindretoStats.waiting);
  await screenshot(board, 'classe-lavagna-vuota.png');
  const tonesBefore = await board.evaluate(() => window.palindretoStats.tones);

  // Ada stabilises the pendulum with the fixture's forces: first in the class, and the board
  // announces her.
  const ada = await play(code, 'Ada', [...typedForces('stabilised.csv').map((text) => text + '{Enter}'), '{Right}']);
  await ada.page.waitForFunction(() => document.getElementById('classe-stato').textContent === '1° nella classe',
    null, { timeout: 60000 }).catch(async (error) => {
    const state = await ada.page.evaluate(() => ({ status: document.getElementById('classe-stato').textContent,
      queued: localStorage.getItem('palindreto-classe-coda'), stats: window.palindretoStats.state,
      files: (() => { try { return FS.readdir('/palindreto/partite'); } catch (e) { return String(e); } })() }));
    await screenshot(ada.page, 'classe-ada.png');
    throw new Error(error.message + ' ' + JSON.stringify(state).slice(0, 600));
  });
  // The board has the game, and its program plays the game's own ceremony: the fanfare's
  // seventeen notes while the flags wave.
  await board.waitForFunction(() => window.palindretoLavagna.lastPodium === 'Ada', null, { timeout: 10000 });
  await board.waitForFunction((before) => window.palindretoStats.tones >= before + 17, tonesBefore, { timeout: 15000 });
  await board.waitForTimeout(2000);
  await screenshot(board, 'classe-lavagna-podio.png');
  // Then the ranking screen waits for the next game.
  await board.waitForFunction(() => window.palindretoStats.waiting, null, { timeout: 15000 });

  // Bruno types 0 until it falls, with no network: the record waits in the browser's storage,
  // and goes when the network is back. Second.
  const bruno = await play(code, 'Bruno', Array(11).fill('0{Enter}'), { offline: true });
  await bruno.page.waitForFunction(() => window.palindretoClasse.queued() === 1 &&
    /non risponde: partite da inviare 1/.test(document.getElementById('classe-stato').textContent), null,
  { timeout: 60000 });
  const waiting = await bruno.page.evaluate(() => localStorage.getItem('palindreto-classe-coda'));
  await bruno.context.setOffline(false);
  await bruno.page.waitForFunction(() => document.getElementById('classe-stato').textContent === '2° nella classe',
    null, { timeout: 30000 });
  assert.equal(await bruno.page.evaluate(() => window.palindretoClasse.queued()), 0);
  // The same record once more, as a page that lost the server's answer would send it: the class
  // answers as before and keeps it once (the teacher sees two games below).
  const resent = await bruno.page.evaluate(async (queue) => {
    document.getElementById('classe-stato').textContent = '';
    localStorage.setItem('palindreto-classe-coda', queue);
    await window.palindretoClasse.send();
    return [document.getElementById('classe-stato').textContent, window.palindretoClasse.queued()];
  }, waiting);
  assert.deepEqual(resent, ['2° nella classe', 0]);
  await screenshot(bruno.page, 'classe-studente.png');

  // Carla's record is forged by hand: more points than the run gives. Refused, with its reason.
  const carla = await browser.newContext();
  const forgedPage = await carla.newPage();
  await forgedPage.goto(url);
  await forgedPage.waitForSelector('#classe');
  const forged = readFileSync(path.join(top, 'tests/records/fixtures/fallen.csv'), 'utf8')
    .replace('# giocatore,Ada', '# giocatore,Carla').replace(/# punti,\d+/, '# punti,8999');
  const refusal = await forgedPage.evaluate(async ({ code, forged }) => {
    localStorage.setItem('palindreto-classe', JSON.stringify({ codice: code, nome: 'Carla', classe: '3B' }));
    localStorage.setItem('palindreto-classe-coda', JSON.stringify([{ id: 'forged-record-1', codice: code,
      nome: 'Carla', csv: forged }]));
    await window.palindretoClasse.send();
    return document.getElementById('classe-stato').textContent;
  }, { code, forged });
  assert.match(refusal, /^Partita rifiutata dalla classe: la registrazione non torna/);

  await board.waitForFunction(() => /Bruno/.test(document.getElementById('tabella').textContent));
  await board.waitForFunction(() => window.palindretoLavagna.lastPodium === 'Bruno' && window.palindretoStats.waiting,
    null, { timeout: 20000 });
  const rows = await board.textContent('#tabella');
  assert.match(rows, /  1   S        Ada                8705\n  2            Bruno                60\n/);
  assert.doesNotMatch(rows, /Carla/);
  await screenshot(board, 'classe-lavagna.png');

  // The teacher sees the two games that count, and removes Bruno's: the board follows.
  await teacher.reload();
  await teacher.waitForSelector('#dentro:not([hidden])');
  await teacher.click('#classi tbody tr button');
  await teacher.waitForFunction(() => document.querySelectorAll('#partite tbody tr').length === 2);
  await teacher.click('#partite tbody tr:nth-child(1) button');  // Ada's plot
  await teacher.waitForFunction(() => document.getElementById('grafico-img').naturalWidth > 0);
  await screenshot(teacher, 'classe-docente.png');
  teacher.on('dialog', (dialog) => dialog.accept());
  await teacher.click('#partite tbody tr:nth-child(2) button:has-text("Togli")');
  await teacher.waitForFunction(() => document.querySelectorAll('#partite tbody tr').length === 1);
  await board.waitForFunction(() => !/Bruno/.test(document.getElementById('tabella').textContent), null,
    { timeout: 15000 });
  await board.waitForFunction(() => window.palindretoLavagna.written === 0 && window.palindretoStats.waiting);
  await screenshot(board, 'classe-lavagna-dopo.png');
  assert.deepEqual(boardProblems, []);
  await Promise.all([ada.context.close(), bruno.context.close(), carla.close()]);
});

test('the teacher\'s page and the board in English, and the server\'s answers in the page\'s language', async () => {
  const teacher = await browser.newPage({ locale: 'en-GB', viewport: { width: 1280, height: 900 } });
  await teacher.goto(url + 'docente');
  await teacher.waitForSelector('#accesso:not([hidden])');
  assert.equal(await teacher.textContent('h1'), 'Il Palindreto · Teacher');
  assert.equal(await teacher.textContent('label[for="chiave"]'), 'Teacher\'s key');
  // A wrong key: the server's refusal in English, as the page's cookie asks.
  await teacher.fill('#chiave', 'NOT-THE-KEY');
  await teacher.click('#accesso button');
  await teacher.waitForFunction(() => document.getElementById('stato').textContent !== '');
  assert.equal(await teacher.textContent('#stato'), 'wrong key');
  // The button: the page in Italian, and the server's next answer too.
  await teacher.click('#lingua');
  assert.equal(await teacher.textContent('label[for="chiave"]'), 'Chiave del docente');
  await new Promise((resolve) => setTimeout(resolve, 1500));  // the wait after a wrong key
  await teacher.fill('#chiave', 'NOT-THE-KEY');
  await teacher.click('#accesso button');
  await teacher.waitForFunction(() => document.getElementById('stato').textContent !== 'wrong key');
  assert.match(await teacher.textContent('#stato'), /^(chiave sbagliata|troppe chiavi sbagliate: riprova tra \d+ s)$/);
  await teacher.close();

  const board = await browser.newPage({ locale: 'en-GB', viewport: { width: 1600, height: 900 } });
  await board.goto(url + 'lavagna/ZZZZ');
  await board.waitForFunction(() => document.getElementById('stato').textContent !== '');
  assert.equal(await board.textContent('#lato h2'), 'Latest games');
  assert.equal(await board.textContent('#stato'), 'there is no class with the code ZZZZ');
  await board.close();
});
