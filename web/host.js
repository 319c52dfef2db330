// The page's side of the browser build: the start button, the canvas, Web Audio tones, key
// waits, the program's folder in IndexedDB, and the ranking file's download and upload.
'use strict';

(function () {
  const FOLDER = '/palindreto';        // mounted on IndexedDB; the program's current folder
  const PACKAGE = '/data';             // the resource files as the page ships them
  const RANKING = 'classgio';
  const AUDIO_LEAD_S = 0.05;           // tones are scheduled this far ahead of the program
  const VOLUME = 0.08;
  const SUSPEND_AFTER_MS = 2000;       // the audio device rests after this much silence
  const MAX_LOGGED_TONES = 20000;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const frame = $('frame');
  const stage = $('stage');
  const startButton = $('start');
  const statusLine = $('status');
  const picture = canvas.getContext('2d', { alpha: false });

  // What the page has done, for the tests and the measurements.
  const stats = {
    state: 'loading',      // loading, ready, running, ended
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
  };
  window.palindretoStats = stats;
  Object.defineProperty(stats, 'audio', { enumerable: true, get: () => (audio === null ? 'none' : audio.state) });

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
          say('Attenzione: il browser non ha conservato la classifica (' + error + ').');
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

    saveFiles() {
      return saveFolder();
    },

    errorReport(message) {
      // A ranking file the program cannot read stays in the browser until another replaces it.
      const remedy = message.includes('"' + RANKING + '"')
        ? ' «Carica classifica» rimette una classifica buona.' : '';
      say('Errore: ' + message + remedy);
    },

    finished() {
      stats.state = 'ended';
      if (!statusLine.textContent) say('Il programma è terminato.');
      $('restart').hidden = false;
    },
  };

  function unlockAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      audio = new AudioContextType();
      volume = audio.createGain();
      volume.gain.value = VOLUME;
      volume.connect(audio.destination);
      audio.resume();
      suspendTimer = setTimeout(suspendWhenSilent, SUSPEND_AFTER_MS);
    } catch (error) {
      audio = null;
      say('Il browser non può suonare: il programma va avanti in silenzio.');
    }
  }

  let startAsked = false;
  function startProgram() {
    startButton.hidden = true;
    stats.state = 'running';
    stats.startMs = performance.now();
    Module.callMain([]);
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
    startButton.textContent = 'Avvio…';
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

  function whenReady() {
    stats.state = 'ready';
    stats.readyMs = performance.now();
    startButton.textContent = 'Premi un tasto o fai clic per iniziare';
    startButton.disabled = false;
    if (startAsked) setTimeout(startProgram, 0);
  }

  $('restart').addEventListener('click', () => location.reload());

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => say('Il browser non concede lo schermo intero.'));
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
      say('Non c\'è ancora una classifica da scaricare.');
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
      say('«' + file.name + '» non è una classifica: è troppo grande.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Read first where nothing is kept, under the ranking's own name.
    const check = '/upload';
    if (!FS.analyzePath(check).exists) FS.mkdir(check);
    FS.writeFile(check + '/' + RANKING, bytes);
    const problem = Module.ccall('palindreto_check_ranking', 'string', ['string', 'string'], [check, RANKING]);
    FS.unlink(check + '/' + RANKING);
    if (problem) {
      say('«' + file.name + '» non è una classifica: ' + problem);
      return;
    }
    if (stats.state === 'running' &&
        !confirm('Il programma ricomincia con la classifica caricata. Continuare?')) {
      return;
    }
    // Whole or not at all, as the program itself replaces it.
    const temporary = FOLDER + '/' + RANKING + '.tmp';
    FS.writeFile(temporary, bytes);
    FS.rename(temporary, FOLDER + '/' + RANKING);
    await saveFolder();
    if (stats.state === 'running') {
      location.reload();
    } else {
      say('Classifica «' + file.name + '» caricata.');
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
        if (error) say('Attenzione: il browser non ha restituito la classifica salvata (' + error + ').');
        removeRunDependency('palindreto-folder');
      });
    }],
    onRuntimeInitialized: whenReady,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => say('Il programma si è fermato per un errore interno: ' + what),
  };
})();
