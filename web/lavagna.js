// The board: the class's ranking, drawn as the game's ranking screen lays it out (place at column
// 2, "S" at 7 for points above 4000, name at 16, points right-aligned in 35-38), with the new
// place marked red on green; a line for each game verified; the live feed from the server.
'use strict';

(function () {
  const PODIUM_MS = 7300;  // about as long as the game's fanfare
  const code = decodeURIComponent(location.pathname.split('/').pop()).toUpperCase();
  const $ = (id) => document.getElementById(id);
  let podiumTimer = 0;
  window.palindretoLavagna = { updates: 0, podiums: 0, lastPodium: null };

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

  // The rows of the game's ranking screen, as text nodes: nothing the students typed is markup.
  function drawRanking(places, marked) {
    const table = $('tabella');
    table.replaceChildren();
    table.appendChild(cell('  Classifica della classe\n', 'titolo'));
    table.appendChild(document.createTextNode('\nPosizione       Nome          Punti\n'));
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
    const outcome = game.esito.split(':')[0];
    return game.nome + ': ' + outcome + ', ' + Math.round(game.punti) + ' punti';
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

  function podium(game) {
    window.palindretoLavagna.podiums++;
    window.palindretoLavagna.lastPodium = game.nome;
    $('podio-posto').textContent = game.posto + '\u00b0 posto';
    $('podio-nome').textContent = game.nome;
    $('podio').hidden = false;
    clearTimeout(podiumTimer);
    podiumTimer = setTimeout(() => { $('podio').hidden = true; }, PODIUM_MS);
  }

  function update(data) {
    window.palindretoLavagna.updates++;
    const game = data.partita || null;
    drawRanking(data.posti, game && game.posto ? game.posto : null);
    drawRecent(data.ultime);
    if (game && game.posto && game.posto <= 3) podium(game);
  }

  async function start() {
    $('codice').textContent = code;
    $('qr').src = '/api/classi/' + encodeURIComponent(code) + '/qr.svg';
    try {
      const answer = await fetch('/api/classi/' + encodeURIComponent(code) + '/classifica');
      const body = await answer.json();
      if (!answer.ok) {
        $('stato').textContent = body.errore || 'La classe non c\'è.';
        return;
      }
      $('classe-nome').textContent = body.classe.nome;
      $('indirizzo').textContent = body.indirizzo + '?classe=' + code;
      update(body);
    } catch (error) {
      $('stato').textContent = 'Il server della classe non risponde.';
    }
    const events = new EventSource('/api/classi/' + encodeURIComponent(code) + '/eventi');
    events.addEventListener('classifica', (event) => {
      $('stato').textContent = '';
      update(JSON.parse(event.data));
    });
    events.addEventListener('error', () => {
      $('stato').textContent = 'Collegamento perso con il server: riprovo.';
    });
  }
  start();
})();
