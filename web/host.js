// The page's side of the browser build: the start button, the canvas, Web Audio tones and their
// volume, key waits, the program's folder in IndexedDB, the ranking's table and its file's
// download and upload, and the offline copy.
'use strict';

(function () {
  const FOLDER = '/palindreto';        // mounted on IndexedDB; the program's current folder
  const PACKAGE = '/data';             // the resource files as the page ships them
  const RANKING = 'classgio';
  const AUDIO_LEAD_S = 0.05;           // tones are scheduled this far ahead of the program
  const FULL_GAIN = 0.08;               // the gain at full volume
  const SOUND_CHOICE = 'palindreto-audio';  // localStorage: {"muted": bool, "level": 0-100}
  const SUSPEND_AFTER_MS = 2000;       // the audio device rests after this much silence
  const MAX_LOGGED_TONES = 20000;

  const $ = (id) => document.getElementById(id);
  // The page's texts in its language (lingua.js).
  const lingua = window.palindretoLingua;
  const text = lingua.text;
  const canvas = $('screen');
  const frame = $('frame');
  const stage = $('stage');
  const startButton = $('start');
  // The laboratory: its button beside the start, or the page's address ending in #laboratorio.
  const labButton = $('lab-start');
  const LAB_HASH = '#laboratorio';
  const wantsLab = () => location.hash === LAB_HASH;
  // The class's board (a page whose body says data-programma="lavagna") runs the game's program
  // with --lavagna: its podium and ranking screens, fed by the page.
  const wantsBoard = () => document.body.dataset.programma === 'lavagna';
  // The page's keypad and help are the laboratory's when the page opens it (see keypad.js).
  document.body.classList.toggle('lab', wantsLab());
  const statusLine = $('status');
  const picture = canvas.getContext('2d', { alpha: false });
  const muteButton = $('mute');
  const volumeSlider = $('volume');

  // What the page has done, for the tests and the measurements.
  const stats = {
    state: 'loading',      // loading, ready, running, ended
    program: null,         // 'gioco', 'laboratorio' or 'lavagna' once started
    readyMs: null,         // page time when the program could start
    startMs: null,         // page time of the start gesture's run
    firstFrameMs: null,    // page time of the program's first frame
    frames: 0,
    tones: 0,
    toneLog: [],           // [Hz, ms, audio start s] of the first MAX_LOGGED_TONES tones
    waiting: false,        // the program sleeps until a key is pressed
    keyWaits: 0,           // sleeps begun with the keyboard empty
    saves: 0,              // the program's folder saved to IndexedDB
    saveErrors: 0,
    offline: 'none',       // the offline copy: none, installing, ready (a service worker is active), failed
  };
  window.palindretoStats = stats;
  Object.defineProperty(stats, 'audio', { enumerable: true, get: () => (audio === null ? 'none' : audio.state) });
  // The gain the tones go through, as Web Audio has it (null before the start).
  Object.defineProperty(stats, 'gain', { enumerable: true, get: () => (volume === null ? null : volume.gain.value) });

  let audio = null;
  let volume = null;
  let audioOffsetS = 0;    // audio time minus page time, fixed while the speaker sounds
  let audioEndS = 0;       // when the last scheduled tone ends, in audio time
  let suspendTimer = 0;
  let saving = Promise.resolve();

  // A silent speaker lets the audio device rest, so that a page waiting for a key costs nothing.
  function suspendWhenSilent() {
    if (audio !== null && audio.state === 'running' && audio.currentTime >= audioEndS) audio.suspend();
  }

  function say(text) {
    statusLine.textContent = text;
  }

  // Saves the program's folder to IndexedDB, one save after the other.
  function saveFolder() {
    saving = saving.then(() => new Promise((resolve) => {
      FS.syncfs(false, (error) => {
        if (error) {
          stats.saveErrors++;
          say(text('Page.RankingNotKept', error));
        } else {
          stats.saves++;
        }
        resolve();
      });
    }));
    return saving;
  }

  // What the program calls (see platform/frontends/web/WebFrontend.cpp).
  const host = {
    // The screen's picture is width x height; rgba holds the rectangle that changed.
    present(width, height, rgba, left, top, changedWidth, changedHeight, border) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (changedWidth > 0 && changedHeight > 0) {
        const changed = new ImageData(new Uint8ClampedArray(rgba), changedWidth, changedHeight);
        picture.putImageData(changed, left, top);
      }
      frame.style.backgroundColor = 'rgb(' + border.join(',') + ')';
      stats.frames++;
      if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
    },

    // A square wave from startMs (page time) for durationMs, on the audio device's clock.
    tone(startMs, freqHz, durationMs) {
      stats.tones++;
      if (audio === null) {
        if (stats.toneLog.length < MAX_LOGGED_TONES) stats.toneLog.push([freqHz, durationMs, null]);
        return;
      }
      if (audio.state === 'suspended') audio.resume();
      const nowS = audio.currentTime;
      // The two clocks are tied anew whenever the speaker is silent, so that tones that follow
      // one another are scheduled back to back whatever the page's timers do.
      if (nowS >= audioEndS) audioOffsetS = nowS + AUDIO_LEAD_S - performance.now() / 1000;
      const startS = Math.max(nowS, audioOffsetS + startMs / 1000);
      const endS = startS + durationMs / 1000;
      const oscillator = audio.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = freqHz;
      oscillator.connect(volume);
      oscillator.start(startS);
      oscillator.stop(endS);
      audioEndS = Math.max(audioEndS, endS);
      if (stats.toneLog.length < MAX_LOGGED_TONES) stats.toneLog.push([freqHz, durationMs, startS]);
      clearTimeout(suspendTimer);
      suspendTimer = setTimeout(suspendWhenSilent, (endS - nowS) * 1000 + SUSPEND_AFTER_MS);
    },

    // Resolves after delayMs, or as soon as a key is pressed.
    waitForKey(delayMs) {
      stats.waiting = true;
      stats.keyWaits++;
      return new Promise((resolve) => {
        let timer = 0;
        const wake = () => {
          clearTimeout(timer);
          window.removeEventListener('keydown', onKey, true);
          stats.waiting = false;
          resolve();
        };
        // The program's own handler puts the key in its buffer during this event; the program
        // resumes after it.
        const onKey = () => {
          clearTimeout(timer);
          timer = setTimeout(wake, 0);
        };
        timer = setTimeout(wake, delayMs);
        window.addEventListener('keydown', onKey, true);
      });
    },

    // The program has replaced the file name: kept in the browser before the program goes on.
    saveFiles(name) {
      const saved = saveFolder();
      if (name === RANKING) saved.then(showRanking);
      return saved;
    },

    errorReport(message) {
      // A ranking file the program cannot read stays in the browser until another replaces it.
      const remedy = message.includes('"' + RANKING + '"')
        ? text('Page.UploadRemedy') : '';
      say(text('Page.Error', message, remedy));
      if (remedy) showRanking();
    },

    finished() {
      stats.state = 'ended';
      if (!statusLine.textContent) say(text('Page.Ended'));
      $('restart').hidden = false;
    },
  };

  function unlockAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      audio = new AudioContextType();
      volume = audio.createGain();
      volume.gain.value = soundGain();
      volume.connect(audio.destination);
      audio.resume();
      suspendTimer = setTimeout(suspendWhenSilent, SUSPEND_AFTER_MS);
    } catch (error) {
      audio = null;
      say(text('Page.NoSound'));
    }
  }

  // The sound's controls: muted or not, and the volume in percent; kept in the browser.
  const sound = { muted: false, level: 100 };
  try {
    const kept = JSON.parse(localStorage.getItem(SOUND_CHOICE) ?? 'null');
    if (kept !== null && typeof kept === 'object') {
      if (typeof kept.muted === 'boolean') sound.muted = kept.muted;
      if (Number.isInteger(kept.level) && kept.level >= 0 && kept.level <= 100) sound.level = kept.level;
    }
  } catch (error) {
    // nothing kept, or storage refused: the defaults
  }

  // The gain follows the square of the slider's level, which the ear hears as even steps.
  function soundGain() {
    return sound.muted ? 0 : FULL_GAIN * (sound.level / 100) ** 2;
  }

  function showSound() {
    muteButton.textContent = text(sound.muted ? 'Page.SoundOff' : 'Page.SoundOn');
    muteButton.setAttribute('aria-pressed', String(!sound.muted));
    volumeSlider.value = String(sound.level);
    $('volume-level').textContent = sound.level + '\u00a0%';
    if (volume !== null) volume.gain.value = soundGain();
  }

  function keepSound() {
    try {
      localStorage.setItem(SOUND_CHOICE, JSON.stringify(sound));
    } catch (error) {
      say(text('Page.SoundNotKept'));
    }
  }

  // Neither control keeps the focus once used: every key typed is the program's.
  muteButton.addEventListener('click', (event) => {
    event.currentTarget.blur();
    sound.muted = !sound.muted;
    showSound();
    keepSound();
  });
  volumeSlider.addEventListener('input', () => {
    sound.level = Number(volumeSlider.value);
    showSound();
  });
  volumeSlider.addEventListener('change', () => {
    sound.level = Number(volumeSlider.value);
    showSound();
    keepSound();
    volumeSlider.blur();
  });
  showSound();

  let startAsked = false;
  function startProgram() {
    startButton.hidden = true;
    labButton.hidden = true;
    stats.state = 'running';
    stats.startMs = performance.now();
    stats.program = wantsBoard() ? 'lavagna' : wantsLab() ? 'laboratorio' : 'gioco';
    // The program speaks the page's language; the page's button changes it from its next page.
    Module.callMain((wantsBoard() ? ['--lavagna'] : wantsLab() ? ['--lab'] : []).concat(['--lingua', lingua.code]));
  }

  // The first click or key press passes the start button: browsers let a page sound only after
  // a gesture, and the program starts only then, so that its start-up tune is heard. That key
  // is the page's: the program never sees it.
  function onStartGesture(event) {
    if (startAsked) return;
    if (event.type === 'keydown' && ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'].includes(event.key)) return;
    startAsked = true;
    event.preventDefault();
    event.stopPropagation();
    unlockAudio();
    startButton.textContent = text('Page.Starting');
    if (stats.state === 'ready') setTimeout(startProgram, 0);
  }
  // Alt+Enter switches full screen, as in the desktop window, and never reaches the program.
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !event.altKey || event.ctrlKey) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    toggleFullScreen();
  }, true);
  window.addEventListener('keydown', onStartGesture, true);
  startButton.addEventListener('click', onStartGesture);
  // The laboratory's button starts the laboratory, and its address stays in the page's (a reload
  // or "Ricomincia" starts it again).
  // The laboratory is a program of its own: its button opens the page at #laboratorio, which
  // loads it (a game downloads no laboratory).
  labButton.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    if (startAsked) return;
    location.hash = LAB_HASH;
  });
  window.addEventListener('hashchange', () => {
    if (stats.state !== 'running' && stats.state !== 'ended') location.reload();
  });

  function showStartButton() {
    const touch = matchMedia('(pointer: coarse)').matches;
    startButton.textContent = text(wantsLab() ? (touch ? 'Page.TapToStartLab' : 'Page.KeyToStartLab')
      : (touch ? 'Page.TapToStart' : 'Page.KeyToStart'));
  }

  // The page's button changes the language: the page's texts at once (lingua.js), the program's
  // from its next page.
  lingua.onChange((code) => {
    showSound();
    if (stats.state === 'ready') showStartButton();
    if (stats.state !== 'loading') callProgram('palindreto_set_language', code);
  });

  function whenReady() {
    stats.state = 'ready';
    stats.readyMs = performance.now();
    showStartButton();
    startButton.disabled = false;
    labButton.disabled = false;
    labButton.hidden = wantsLab();
    // The ranking's messages come from the program, in the page's language.
    callProgram('palindreto_set_language', lingua.code);
    showRanking();
    keepOffline();
    if (startAsked) setTimeout(startProgram, 0);
  }

  // Calls a routine of the program (app/WebMain.cpp) that takes texts and returns one. Not through
  // Module.ccall: while the program sleeps in one of its waits, ccall takes any call for one that
  // waits too, and hands back a promise of the program's end instead of the text.
  function callProgram(name, ...texts) {
    const encoder = new TextEncoder();
    const pointers = texts.map((text) => {
      const bytes = encoder.encode(text);
      const pointer = Module._malloc(bytes.length + 1);
      Module.HEAPU8.set(bytes, pointer);
      Module.HEAPU8[pointer + bytes.length] = 0;
      return pointer;
    });
    try {
      const result = Module['_' + name](...pointers);
      const heap = Module.HEAPU8;  // after the call: a grown memory has a new view
      const end = heap.indexOf(0, result);
      return new TextDecoder().decode(heap.subarray(result, end));
    } finally {
      for (const pointer of pointers) Module._free(pointer);
    }
  }

  // The ranking as a table of the page, read by the program's own reader from the file the program
  // keeps (or the package's first one while it has not written one yet).
  function showRanking() {
    const rows = $('ranking-table').tBodies[0];
    const note = $('ranking-note');
    rows.replaceChildren();
    note.textContent = '';
    const folder = [FOLDER, PACKAGE].find((path) => FS.analyzePath(path + '/' + RANKING).exists);
    if (folder === undefined) {
      note.textContent = text('Page.NoRanking');
      return;
    }
    const read = JSON.parse(callProgram('palindreto_ranking_table', folder, RANKING));
    if (read.problem !== undefined) {
      note.textContent = text('Page.RankingUnreadable', read.problem);
      return;
    }
    read.entries.forEach(([name, points], index) => {
      const row = rows.insertRow();
      const place = document.createElement('th');
      place.scope = 'row';
      place.textContent = String(index + 1);
      row.append(place);
      row.insertCell().textContent = name;
      row.insertCell().textContent = points;
      if (name.trim() === '' && points === '0') row.className = 'empty';
    });
  }

  // The offline copy: a service worker keeps the page's files, so that the page loads with no
  // network (the worker of a site built by cmake alone keeps nothing: the page is then as without).
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    stats.offline = 'installing';
    const hadWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadWorker && !statusLine.textContent) say(text('Page.NewVersion'));
    });
    navigator.serviceWorker.register('service-worker.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => {
        stats.offline = 'ready';
      }, (error) => {
        stats.offline = 'failed';
        console.warn('Il Palindreto: no offline copy:', error);
      });
  }

  $('restart').addEventListener('click', () => location.reload());

  // The screen alone, or with the keypad when it is shown.
  function toggleFullScreen() {
    const shown = $('keypad').hidden ? stage : $('play');
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (shown.requestFullscreen) {
      shown.requestFullscreen().catch(() => say(text('Page.NoFullScreen')));
    }
  }
  $('fullscreen').addEventListener('click', (event) => {
    event.currentTarget.blur();
    toggleFullScreen();
  });

  // The ranking file in the program's own format, as it is in the program's folder (or the
  // first one of the package while the program has not written one yet).
  $('download').addEventListener('click', (event) => {
    event.preventDefault();
    event.currentTarget.blur();
    if (stats.state === 'loading') return;
    let bytes = null;
    for (const path of [FOLDER + '/' + RANKING, PACKAGE + '/' + RANKING]) {
      try {
        bytes = FS.readFile(path);
        break;
      } catch (error) {
        // not there: try the next one
      }
    }
    if (bytes === null) {
      say(text('Page.NothingToDownload'));
      return;
    }
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = RANKING;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  });

  $('upload').addEventListener('click', (event) => {
    event.preventDefault();
    event.currentTarget.blur();
    if (stats.state !== 'loading') $('upload-file').click();
  });

  // A ranking file put back: checked with the program's own reader, then it replaces the one in
  // the program's folder, whole, and is saved. A running program read its ranking at start, so
  // it starts again with the new one.
  $('upload-file').addEventListener('change', async (event) => {
    const input = event.currentTarget;
    const file = input.files[0];
    input.value = '';
    if (!file) return;
    if (file.size > 64 * 1024) {
      say(text('Page.UploadTooBig', file.name));
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Read first where nothing is kept, under the ranking's own name.
    const check = '/upload';
    if (!FS.analyzePath(check).exists) FS.mkdir(check);
    FS.writeFile(check + '/' + RANKING, bytes);
    const problem = callProgram('palindreto_check_ranking', check, RANKING);
    FS.unlink(check + '/' + RANKING);
    if (problem) {
      say(text('Page.UploadNotRanking', file.name, problem));
      return;
    }
    if (stats.state === 'running' &&
        !confirm(text('Page.UploadConfirm'))) {
      return;
    }
    // Whole or not at all, as the program itself replaces it.
    const temporary = FOLDER + '/' + RANKING + '.tmp';
    FS.writeFile(temporary, bytes);
    FS.rename(temporary, FOLDER + '/' + RANKING);
    showRanking();
    await saveFolder();
    if (stats.state === 'running') {
      location.reload();
    } else {
      say(text('Page.Uploaded', file.name));
    }
  });

  window.Module = {
    palindreto: host,
    noInitialRun: true,
    preRun: [() => {
      // The program's folder lives in IndexedDB: read it back before anything else.
      FS.mkdir(FOLDER);
      FS.mount(IDBFS, {}, FOLDER);
      addRunDependency('palindreto-folder');
      FS.syncfs(true, (error) => {
        if (error) say(text('Page.RankingNotReturned', error));
        removeRunDependency('palindreto-folder');
      });
    }],
    onRuntimeInitialized: whenReady,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => say(text('Page.Aborted', what)),
  };
  const program = document.createElement('script');
  // The board is the game's program; the laboratory's holds the laboratory alone.
  program.src = wantsLab() && !wantsBoard() ? 'palindreto-lab.js' : 'palindreto.js';
  program.async = true;
  document.body.appendChild(program);
})();
