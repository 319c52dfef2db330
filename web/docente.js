// The teacher's page: the key asked once a session (a cookie the page cannot read), every change
// sent with the session's CSRF token; the classes and their games, built as text, never markup.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  // The page's texts in its language (lingua.js).
  const text = window.palindretoLingua.text;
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
      row.appendChild(element('td', text(info.aperta ? 'Page.TeacherOpen' : 'Page.TeacherClosed')));
      row.appendChild(element('td', String(info.partite)));
      const actions = element('td');
      const path = '/api/docente/classi/' + info.codice;
      actions.appendChild(button(text('Page.TeacherShowGames'), () => { current = info.codice; refresh(); }));
      actions.appendChild(link(text('Page.TeacherBoard'), '/lavagna/' + info.codice));
      actions.appendChild(document.createTextNode(' '));
      actions.appendChild(button(text('Page.TeacherRename'), () => {
        const name = prompt(text('Page.TeacherNewName'), info.nome);
        if (name) act('POST', path + '/nome', { nome: name });
      }));
      actions.appendChild(button(text(info.aperta ? 'Page.TeacherClose' : 'Page.TeacherReopen'),
        () => act('POST', path + (info.aperta ? '/chiudi' : '/riapri'))));
      actions.appendChild(button(text('Page.TeacherDelete'), () => {
        if (confirm(text('Page.TeacherDeleteClass', info.codice))) {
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

  // The class's section, shown once its name and games are there (never empty for a moment).
  async function showClass() {
    if (current === null) {
      $('classe').hidden = true;
      return;
    }
    const path = '/api/docente/classi/' + current;
    const data = await call('GET', path + '/partite');
    $('classe-titolo').textContent = data.classe.nome + ' (' + data.classe.codice + ')';
    $('classe').hidden = false;
    const actions = $('classe-azioni');
    actions.replaceChildren(
      link(text('Page.TeacherAllCsv'), path + '/partite.csv'), document.createTextNode(' · '),
      link(text('Page.TeacherAllRecords'), path + '/partite.zip'), document.createTextNode(' '),
      button(text('Page.TeacherResetRanking'), () => {
        if (confirm(text('Page.TeacherResetAsk'))) act('POST', path + '/azzera');
      }),
      button(text('Page.TeacherRemoveName'), () => {
        const name = prompt(text('Page.TeacherRemoveNameAsk'));
        if (name) {
          act('POST', path + '/rimuovi-nome', { nome: name }, (done) => say(text('Page.TeacherRemoved', done.rimosse)));
        }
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
      actions.appendChild(button(text('Page.TeacherPlot'), () => {
        $('grafico-img').src = gamePath + '.svg';
        $('grafico-nome').textContent = game.nome + ', ' + game.esito;
        $('grafico').hidden = false;
      }));
      actions.appendChild(link('CSV', gamePath + '.csv'));
      actions.appendChild(document.createTextNode(' '));
      actions.appendChild(button(text('Page.TeacherRemove'), () => {
        if (confirm(text('Page.TeacherRemoveGameAsk', game.id, game.nome))) act('POST', gamePath + '/rimuovi');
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
      say(text('Page.TeacherClassMade', info.codice));
    });
  });
  $('conservazione').addEventListener('submit', (event) => {
    event.preventDefault();
    act('POST', '/api/docente/conservazione', { giorni: Number($('giorni').value) },
      (done) => say(text('Page.TeacherKept', done.rimosse)));
  });

  // A switch of the language: the classes and the games drawn again in it.
  window.palindretoLingua.onChange(() => {
    if (!$('dentro').hidden) refresh().catch((error) => say(error.message));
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
