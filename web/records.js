// The page's records of the games: after each game "Ultima partita" shows the plot of the last
// run (drawn by the program from its record, ultima-partita.svg beside the ranking) with its CSV
// to download, and a list of the recent records kept in the browser's store, each to download.
'use strict';

(function () {
  const FOLDER = '/palindreto/partite';  // the program's records, beside its ranking
  const LAST_PLOT = '/palindreto/ultima-partita.svg';  // the program's plot of the last one
  const PREFIX = 'partite/';             // how the program names them when it saves them
  const LISTED = 20;

  const $ = (id) => document.getElementById(id);
  const section = $('records');
  let plotUrl = null;
  let lastName = null;

  // The records in the store, the newest first.
  function recordNames() {
    let names;
    try {
      names = FS.readdir(FOLDER).filter((name) => name.endsWith('.csv') && !name.startsWith('.'));
    } catch (error) {
      return [];
    }
    const written = (name) => FS.stat(FOLDER + '/' + name).mtime.getTime();
    return names.sort((a, b) => written(b) - written(a) || (a < b ? 1 : -1));
  }

  function download(name) {
    const bytes = FS.readFile(FOLDER + '/' + name);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/csv' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function showLast(name) {
    let svg;
    try {
      svg = FS.readFile(LAST_PLOT);
    } catch (error) {
      return;
    }
    if (plotUrl !== null) URL.revokeObjectURL(plotUrl);
    plotUrl = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    $('last-plot').src = plotUrl;
    $('last-name').textContent = name;
    lastName = name;
  }

  function refresh(written) {
    const names = recordNames();
    section.hidden = names.length === 0;
    if (names.length === 0) return;
    // The plot the program drew is of the record it wrote last: the newest.
    const last = written && names.includes(written) ? written : names[0];
    if (last !== lastName) showLast(last);
    const list = $('record-list');
    list.replaceChildren();
    for (const name of names.slice(0, LISTED)) {
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        download(name);
      });
      const item = document.createElement('li');
      item.appendChild(link);
      list.appendChild(item);
    }
  }

  $('last-csv').addEventListener('click', (event) => {
    event.preventDefault();
    event.currentTarget.blur();
    if (lastName !== null) download(lastName);
  });

  // The program saves its folder after every file it writes or removes: a record's save is the
  // sign of a game just ended, and the plot drawn from it is saved right after. The section is
  // redrawn once the plot is saved and the program sleeps again.
  const host = window.Module.palindreto;
  const save = host.saveFiles;
  let written = null;  // the name of the record saved last
  host.saveFiles = function (name) {
    const saved = save.call(host, name);
    if (typeof name === 'string' && name.startsWith(PREFIX)) written = name.slice(PREFIX.length);
    if (name === LAST_PLOT.slice(LAST_PLOT.lastIndexOf('/') + 1) && written !== null) {
      const record = written;
      saved.then(() => setTimeout(() => refresh(record), 0));
    }
    return saved;
  };
  // The records already in the store, once it has been read back.
  const ready = window.Module.onRuntimeInitialized;
  window.Module.onRuntimeInitialized = function () {
    ready();
    refresh(null);
  };
})();
