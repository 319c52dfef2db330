// The teacher's page: the key asked once a session (a cookie the page cannot read), every change
// sent with the session's CSRF token; the classes and their games, built as text, never markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  let csrf = null;
  let current = null;  // the code of the class shown

  function say(text) {
    $('stato').textContent = text;
  }
  function element(tag, text, attributes) {
    const node = document.createElement(tag);
    if (text !== undefined && text !== null) node.textContent = text;
    for (const [name, value] of Object.entries(attributes || {})) node.setAttribute(name, value);
    return node;
  }
  function button(text, action) {
    const node = element('button', text, { type: 'button' });
    node.addEventListener('click', action);
    return node;
  }
  function link(text, href) {
    return element('a', text, { href: href });
  }

  async function call(method, path, body) {
    const options = { method: method, headers: {}, credentials: 'same-origin' };
    if (csrf !== null) options.headers['X-CSRF-Token'] = csrf;
    if (body !== undefined) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(body);
    }
    const answer = await fetch(path, options);
    const data = await answer.json().catch(() => ({}));
    if (answer.status === 401) {
      csrf = null;
      showLogin();
    }
    if (!answer.ok) throw new Error(data.errore || String(answer.status));
    return data;
  }
  async function act(method, path, body, done) {
    try {
      const data = await call(method, path, body);
      if (done) done(data);
      await refresh();
    } catch (error) {
      say(error.message);
    }
  }

  function showLogin() {
    $('accesso').hidden = false;
    $('dentro').hidden = true;
  }

  async function refresh() {
    const data = await call('GET', '/api/docente/classi');
    $('accesso').hidden = true;
    $('dentro').hidden = false;
    $('giorni').value = data.giorni;
    const rows = $('classi').tBodies[0];
    rows.replaceChildren();
    for (const info of data.classi) {
      const row = element('tr');
      row.appendChild(element('td', info.codice));
      row.appendChild(element('td', info.nome));
      row.appendChild(element('td', info.aperta ? 'aperta' : 'chiusa'));
      row.appendChild(element('td', String(info.partite)));
      const actions = element('td');
      const path = '/api/docente/classi/' + info.codice;
      actions.appendChild(button('Partite', () => { current = info.codice; refresh(); }));
      actions.appendChild(link('Lavagna', '/lavagna/' + info.codice));
      actions.appendChild(document.createTextNode(' '));
      actions.appendChild(button('Rinomina', () => {
        const name = prompt('Nuovo nome della classe', info.nome);
        if (name) act('POST', path + '/nome', { nome: name });
      }));
      actions.appendChild(button(info.aperta ? 'Chiudi' : 'Riapri',
        () => act('POST', path + (info.aperta ? '/chiudi' : '/riapri'))));
      actions.appendChild(button('Elimina', () => {
        if (confirm('Eliminare la classe ' + info.codice + ' con tutte le sue partite?')) {
          if (current === info.codice) current = null;
          act('POST', path + '/elimina');
        }
      }));
      row.appendChild(actions);
      rows.appendChild(row);
    }
    if (current !== null && !data.classi.some((info) => info.codice === current)) current = null;
    await showClass();
  }

  async function showClass() {
    $('classe').hidden = current === null;
    if (current === null) return;
    const path = '/api/docente/classi/' + current;
    const data = await call('GET', path + '/partite');
    $('classe-titolo').textContent = data.classe.nome + ' (' + data.classe.codice + ')';
    const actions = $('classe-azioni');
    actions.replaceChildren(
      link('Tutte in CSV', path + '/partite.csv'), document.createTextNode(' · '),
      link('Tutte le registrazioni (zip)', path + '/partite.zip'), document.createTextNode(' '),
      button('Azzera la classifica', () => {
        if (confirm('Azzerare la classifica? Le partite restano nell\'elenco.')) act('POST', path + '/azzera');
      }),
      button('Togli un nome', () => {
        const name = prompt('Il nome da togliere, con tutte le sue partite');
        if (name) act('POST', path + '/rimuovi-nome', { nome: name }, (done) => say(done.rimosse + ' partite tolte'));
      }));
    const rows = $('partite').tBodies[0];
    rows.replaceChildren();
    for (const game of data.partite) {
      const row = element('tr', null, game.posto === null ? { class: 'fuori' } : {});
      row.appendChild(element('td', String(game.id)));
      row.appendChild(element('td', game.nome));
      row.appendChild(element('td', game.quando.replace('T', ' ').replace('Z', '')));
      row.appendChild(element('td', game.esito));
      row.appendChild(element('td', String(game.punti)));
      row.appendChild(element('td', game.posto === null ? '' : String(game.posto)));
      const actions = element('td');
      const gamePath = '/api/docente/partite/' + game.id;
      actions.appendChild(button('Grafico', () => {
        $('grafico-img').src = gamePath + '.svg';
        $('grafico-nome').textContent = game.nome + ', ' + game.esito;
        $('grafico').hidden = false;
      }));
      actions.appendChild(link('CSV', gamePath + '.csv'));
      actions.appendChild(document.createTextNode(' '));
      actions.appendChild(button('Togli', () => {
        if (confirm('Togliere la partita ' + game.id + ' di ' + game.nome + '?')) act('POST', gamePath + '/rimuovi');
      }));
      row.appendChild(actions);
      rows.appendChild(row);
    }
  }

  $('accesso').addEventListener('submit', async (event) => {
    event.preventDefault();
    try {
      const data = await call('POST', '/api/docente/accesso', { chiave: $('chiave').value });
      csrf = data.csrf;
      $('chiave').value = '';
      say('');
      await refresh();
    } catch (error) {
      say(error.message);
    }
  });
  $('esci').addEventListener('click', () => act('POST', '/api/docente/uscita', undefined, () => {
    csrf = null;
    showLogin();
  }).catch(() => {}));
  $('nuova').addEventListener('submit', (event) => {
    event.preventDefault();
    act('POST', '/api/docente/classi', { nome: $('nuova-nome').value }, (info) => {
      $('nuova-nome').value = '';
      current = info.codice;
      say('Classe creata: codice ' + info.codice);
    });
  });
  $('conservazione').addEventListener('submit', (event) => {
    event.preventDefault();
    act('POST', '/api/docente/conservazione', { giorni: Number($('giorni').value) },
      (done) => say('Salvato; partite tolte perché più vecchie: ' + done.rimosse));
  });

  // A session still open (the page reloaded): its token comes back from the server.
  (async () => {
    try {
      csrf = (await call('GET', '/api/docente/sessione')).csrf;
      await refresh();
    } catch (error) {
      showLogin();
    }
  })();
})();
