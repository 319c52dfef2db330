// The class: when the page comes from a class server, a student joins a class by its code and a
// name, and every game's record goes to the class, which verifies it and answers with its place.
// Records the page could not send wait in the browser's storage and go when the server answers
// again, each once (each has an id). The player's own ranking stays as it is.
'use strict';

(function () {
  const FOLDER = '/palindreto/partite';
  const PREFIX = 'partite/';
  const JOINED = 'palindreto-classe';        // localStorage: {"codice", "nome", "classe"}
  const QUEUE = 'palindreto-classe-coda';    // localStorage: [{"id", "codice", "nome", "csv"}]
  const RETRY_MS = 10000;
  const NAME_LETTERS = /^[A-Za-zéàèìáíóú]{1,10}$/;
  const CODE = /^[A-Za-z0-9]{4}$/;

  const $ = (id) => document.getElementById(id);
  // The page's texts in its language (lingua.js): the section's own are put in place by their
  // data-t, again at each switch of the language.
  const lingua = window.palindretoLingua;
  const text = lingua.text;
  let section = null;
  let sending = false;

  function read(key, fallback) {
    try {
      const value = JSON.parse(localStorage.getItem(key));
      return value === null ? fallback : value;
    } catch (error) {
      return fallback;
    }
  }
  function write(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
      return true;
    } catch (error) {
      say(text('Page.ClassNoRoom', error.message));
      return false;
    }
  }
  function say(text) {
    if (section !== null) $('classe-stato').textContent = text;
  }

  function newId() {
    if (window.crypto && crypto.randomUUID) return crypto.randomUUID();
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  function element(tag, content, attributes) {
    const node = document.createElement(tag);
    if (content !== undefined && content !== null) node.textContent = content;
    for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
    return node;
  }

  // The section beside the player's own ranking.
  function build() {
    section = element('section', null, { id: 'classe', 'aria-labelledby': 'classe-titolo' });
    section.appendChild(element('h2', null, { id: 'classe-titolo', 'data-t': 'Page.ClassTitle' }));
    const form = element('form', null, { id: 'classe-entra' });
    form.appendChild(element('label', null, { for: 'classe-codice', 'data-t': 'Page.ClassCode' }));
    form.appendChild(element('input', null, { id: 'classe-codice', maxlength: '4', autocomplete: 'off',
      autocapitalize: 'characters', spellcheck: 'false', required: '' }));
    form.appendChild(element('label', null, { for: 'classe-nome', 'data-t': 'Page.ClassName' }));
    form.appendChild(element('input', null, { id: 'classe-nome', maxlength: '10', autocomplete: 'off',
      spellcheck: 'false', required: '' }));
    form.appendChild(element('button', null, { type: 'submit', 'data-t': 'Page.ClassJoin' }));
    section.appendChild(form);
    const inside = element('div', null, { id: 'classe-dentro', hidden: '' });
    inside.appendChild(element('p', null, { id: 'classe-chi' }));
    const leave = element('button', null, { type: 'button', id: 'classe-esci', 'data-t': 'Page.ClassLeave' });
    inside.appendChild(leave);
    const table = element('table', null, { id: 'classe-classifica' });
    const head = element('thead');
    const row = element('tr');
    for (const title of ['Page.Place', 'Page.Name', 'Page.Points']) {
      row.appendChild(element('th', null, { scope: 'col', 'data-t': title }));
    }
    head.appendChild(row);
    table.appendChild(head);
    table.appendChild(element('tbody'));
    inside.appendChild(table);
    section.appendChild(inside);
    section.appendChild(element('p', null, { id: 'classe-stato', role: 'status', 'aria-live': 'polite' }));
    const ranking = $('ranking');
    // Under the player's own ranking, in the same column.
    ranking.appendChild(section);
    lingua.apply(section);
    lingua.onChange(() => {
      if (!$('classe-dentro').hidden) show();
    });

    const wanted = new URLSearchParams(location.search).get('classe');
    if (wanted && CODE.test(wanted)) $('classe-codice').value = wanted.toUpperCase();
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      join($('classe-codice').value.trim().toUpperCase(), $('classe-nome').value.trim());
    });
    leave.addEventListener('click', () => {
      localStorage.removeItem(JOINED);
      show();
    });
  }

  async function join(code, name) {
    if (!CODE.test(code)) return say(text('Page.ClassCodeForm'));
    if (!NAME_LETTERS.test(name)) return say(text('Page.ClassNameForm'));
    let answer;
    try {
      answer = await fetch('/api/classi/' + encodeURIComponent(code));
    } catch (error) {
      return say(text('Page.ClassNoServer'));
    }
    const body = await answer.json().catch(() => ({}));
    if (!answer.ok) return say(body.errore || text('Page.BoardNoClass'));
    write(JOINED, { codice: body.codice, nome: name, classe: body.nome });
    say(text('Page.ClassJoined', name));
    show();
  }

  function show() {
    const joined = read(JOINED, null);
    $('classe-entra').hidden = joined !== null;
    $('classe-dentro').hidden = joined === null;
    if (joined === null) return;
    $('classe-chi').textContent = text('Page.ClassWho', joined.classe, joined.codice, joined.nome);
    refreshRanking(joined.codice);
  }

  async function refreshRanking(code) {
    let body;
    try {
      const answer = await fetch('/api/classi/' + encodeURIComponent(code) + '/classifica');
      if (!answer.ok) return;
      body = await answer.json();
    } catch (error) {
      return;
    }
    const rows = $('classe-classifica').tBodies[0];
    rows.replaceChildren();
    for (const place of body.posti) {
      const row = element('tr', null, place.nome === '' ? { class: 'empty' } : {});
      row.appendChild(element('th', String(place.posto), { scope: 'row' }));
      row.appendChild(element('td', place.nome));
      row.appendChild(element('td', place.nome === '' ? '' : String(place.punti)));
      rows.appendChild(row);
    }
  }

  // A game's record, kept to send: only the games, never the laboratory's runs.
  function keep(name) {
    const joined = read(JOINED, null);
    if (joined === null) return;
    let csv;
    try {
      csv = new TextDecoder().decode(FS.readFile(FOLDER + '/' + name));
    } catch (error) {
      return;
    }
    if (!/\n# modo,partita\r?\n/.test(csv)) return;
    const queue = read(QUEUE, []);
    queue.push({ id: newId(), codice: joined.codice, nome: joined.nome, csv: csv });
    if (write(QUEUE, queue)) send();
  }

  // Sends what waits, one record after the other; what the network lost stays for the next try.
  async function send() {
    if (sending) return;
    sending = true;
    try {
      for (;;) {
        const queue = read(QUEUE, []);
        if (queue.length === 0) break;
        const item = queue[0];
        let answer;
        try {
          answer = await fetch('/api/classi/' + encodeURIComponent(item.codice) + '/partite?nome=' +
            encodeURIComponent(item.nome) + '&id=' + encodeURIComponent(item.id),
            { method: 'POST', headers: { 'Content-Type': 'text/csv' }, body: item.csv });
        } catch (error) {
          say(text('Page.ClassQueued', queue.length));
          break;
        }
        if (answer.status === 429 || answer.status >= 500) {
          say(text('Page.ClassBusy'));
          break;
        }
        const body = await answer.json().catch(() => ({}));
        write(QUEUE, read(QUEUE, []).filter((other) => other.id !== item.id));
        if (answer.ok) {
          say(body.posto ? text('Page.ClassPlace', body.posto) : text('Page.ClassOutOfRanking'));
          refreshRanking(item.codice);
        } else {
          say(text('Page.ClassRefused', body.errore || answer.status));
        }
      }
    } finally {
      sending = false;
    }
  }

  async function start() {
    const joined = read(JOINED, null);
    let server = false;
    try {
      // The site's own classe.json says no server; a class server answers it for itself.
      const answer = await fetch('classe.json', { cache: 'no-store' });
      server = answer.ok && (await answer.json()).programma === 'palindreto-classe';
    } catch (error) {
      // Offline: a page that has joined a class keeps its records for later.
      server = joined !== null;
    }
    if (!server) return;
    build();
    show();
    send();
    setInterval(send, RETRY_MS);
    window.addEventListener('online', send);
    window.palindretoClasse = { send, queued: () => read(QUEUE, []).length };
  }

  const host = window.Module.palindreto;
  const save = host.saveFiles;
  host.saveFiles = function (name) {
    const saved = save.call(host, name);
    if (typeof name === 'string' && name.startsWith(PREFIX)) {
      const file = name.slice(PREFIX.length);
      saved.then(() => keep(file));
    }
    return saved;
  };
  start();
})();
