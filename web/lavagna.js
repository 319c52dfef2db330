// The board: the class's ranking from the server's live feed, handed to the game's own ranking
// screen and podium ceremony (the page's program started with --lavagna): for each change the
// page writes the class's ranking as a ranking file and the place of the game just verified into
// the program's folder, then presses a key, which ends the program's wait. Before the program is
// started (a click, so that the fanfare may sound) the ranking shows as text in the same layout.
'use strict';

(function () {
  const FOLDER = '/lavagna';
  const REOPEN_MS = 5000;
  const code = decodeURIComponent(location.pathname.split('/').pop()).toUpperCase();
  const $ = (id) => document.getElementById(id);
  // The page's texts in its language (lingua.js).
  const text = window.palindretoLingua.text;
  const board = { updates: 0, keys: 0, lastPodium: null, written: null };
  window.palindretoLavagna = board;
  let latest = { posti: [], partita: null };
  let ready = false;

  // The accented letters a name may have, as the program's code page has them.
  const CP437 = { 'é': 0x82, 'à': 0x85, 'è': 0x8a, 'ì': 0x8d, 'á': 0xa0, 'í': 0xa1, 'ó': 0xa2, 'ú': 0xa3 };
  function rankingFile(places) {
    const bytes = [];
    const add = (text) => {
      for (const c of text) bytes.push(c.charCodeAt(0) < 0x80 ? c.charCodeAt(0) : (CP437[c] ?? 0x3f));
    };
    for (let place = 1; place <= 20; ++place) {
      const entry = places.find((p) => p.posto === place);
      const empty = !entry || entry.nome === '' || entry.punti < 1;
      add('"' + (empty ? '       ' : entry.nome) + '",' + (empty ? 0 : Math.round(entry.punti)) + '\r\n');
    }
    return new Uint8Array(bytes);
  }

  // Hands the latest ranking to the program and wakes it.
  function handOver() {
    if (!ready) return;
    const game = latest.partita;
    const place = game && game.posto ? game.posto : 0;
    FS.writeFile(FOLDER + '/classifica', rankingFile(latest.posti));
    FS.writeFile(FOLDER + '/posto', place + '\r\n');
    board.written = place;
    if (place >= 1 && place <= 3) board.lastPodium = game.nome;
    if (window.palindretoStats.state === 'running') {
      board.keys++;
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', code: 'KeyX', bubbles: true }));
    }
  }

  function pad(text, width) {
    return text.length >= width ? text : ' '.repeat(width - text.length) + text;
  }
  function cell(text, className) {
    const span = document.createElement('span');
    span.textContent = text;
    if (className) span.className = className;
    return span;
  }
  // A row of the 40-column screen: each text put at its column (from 1), blanks between.
  function row(parts) {
    let line = '';
    for (const [column, text] of parts) line = line.padEnd(column - 1) + text;
    return line;
  }

  // The rows of the game's ranking screen as text nodes, while the program has not started.
  function drawRanking(places, marked) {
    const table = $('tabella');
    table.replaceChildren();
    table.appendChild(cell(text('Page.BoardRankingTitle') + '\n', 'titolo'));
    table.appendChild(document.createTextNode('\n' + text('Page.BoardHeading') + '\n'));
    for (const place of places) {
      const number = ' ' + place.posto + ' ';
      const parts = [];
      if (place.nome !== '' && place.punti >= 1) {
        if (place.punti > 4000) parts.push([7, 'S']);
        parts.push([16, place.nome]);
        parts.push([35, pad(String(Math.round(place.punti)), 4)]);
      }
      const rest = row(parts).slice(1 + number.length);
      table.appendChild(document.createTextNode(' '));
      table.appendChild(cell(number, place.posto === marked ? 'nuovo' : null));
      table.appendChild(document.createTextNode(rest + '\n'));
    }
  }

  function gameLine(game) {
    return text('Page.BoardGame', game.nome, game.esito.split(':')[0], Math.round(game.punti));
  }

  function drawRecent(games) {
    const list = $('ultime');
    list.replaceChildren();
    for (const game of games) {
      const item = document.createElement('li');
      item.textContent = gameLine(game);
      list.appendChild(item);
    }
  }

  function update(data) {
    board.updates++;
    latest = { posti: data.posti, partita: data.partita || null };
    drawRanking(data.posti, latest.partita && latest.partita.posto ? latest.partita.posto : null);
    drawRecent(data.ultime);
    handOver();
  }

  // The program's folder, in memory, with the ranking as it is when the program starts.
  const initialized = window.Module.onRuntimeInitialized;
  window.Module.onRuntimeInitialized = function () {
    if (!FS.analyzePath(FOLDER).exists) FS.mkdir(FOLDER);
    ready = true;
    handOver();
    initialized();
  };
  // Once the program runs, its screen is the board's.
  const shown = setInterval(() => {
    if (window.palindretoStats.state !== 'running') return;
    clearInterval(shown);
    $('tabella').hidden = true;
  }, 100);

  async function start() {
    $('codice').textContent = code;
    $('qr').src = '/api/classi/' + encodeURIComponent(code) + '/qr.svg';
    try {
      const answer = await fetch('/api/classi/' + encodeURIComponent(code) + '/classifica');
      const body = await answer.json();
      if (!answer.ok) {
        $('stato').textContent = body.errore || text('Page.BoardNoClass');
        return;
      }
      $('classe-nome').textContent = body.classe.nome;
      $('indirizzo').textContent = body.indirizzo + '?classe=' + code;
      update(body);
    } catch (error) {
      $('stato').textContent = text('Page.BoardNoServer');
    }
    listen();
  }

  // The feed: the browser opens it again by itself after a lost connection, but not after an
  // answer that is no feed (the server's database away for a while: 503), so the board does.
  function listen() {
    const events = new EventSource('/api/classi/' + encodeURIComponent(code) + '/eventi');
    events.addEventListener('classifica', (event) => {
      $('stato').textContent = '';
      update(JSON.parse(event.data));
    });
    events.addEventListener('error', () => {
      $('stato').textContent = text('Page.BoardLost');
      if (events.readyState === EventSource.CLOSED) setTimeout(listen, REOPEN_MS);
    });
  }
  start();
})();
