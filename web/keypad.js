// The keypad of touch screens: its keys, and a text field for the phone's own keyboard, give the
// program the same key presses as a PC keyboard's keys (see host.js and WebFrontend.cpp: the
// program takes every key press of the page). The game's keys, or in the laboratory its own (the
// arrows, Esc, M, i, + and the keys of a run). Shown on a screen with touch and no keyboard, and
// on request.
'use strict';

(function () {
  const CHOICE = 'palindreto-keypad';   // localStorage: "shown" or "hidden" when the player chose
  // Where a key other than a letter or digit is on a PC-layout keyboard; + with Shift.
  const NAMED_CODES = {
    '.': 'Period', '-': 'Minus', '+': 'Equal', ' ': 'Space', Enter: 'Enter', Backspace: 'Backspace',
    Escape: 'Escape', ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
  };
  const SHIFTED = new Set(['+']);
  // A held key that repeats (the arrows) does so as a keyboard's: after a pause, then steadily.
  const REPEAT_DELAY_MS = 400;
  const REPEAT_EVERY_MS = 80;

  const $ = (id) => document.getElementById(id);
  const keypad = $('keypad');
  const toggle = $('keypad-toggle');
  const typing = $('typing');
  const keys = $('keypad-keys');

  // The laboratory's keys in place of the game's, and its field for what they lack.
  if (document.body.classList.contains('lab')) {
    keys.replaceChildren($('lab-keypad-keys').content.cloneNode(true));
    typing.setAttribute('data-t-placeholder', 'Page.TypingLabPlaceholder');
    window.palindretoLingua.apply(keypad);
    typing.removeAttribute('maxlength');
    typing.setAttribute('autocapitalize', 'off');
  }

  // A key press as a PC-layout keyboard gives it: what it types (or its name) and where the key is.
  function keyInit(key) {
    const init = { key, code: NAMED_CODES[key] ?? '', shiftKey: SHIFTED.has(key), bubbles: true, cancelable: true };
    if (/^[a-z]$/i.test(key)) {
      init.code = 'Key' + key.toUpperCase();
      init.shiftKey = key !== key.toLowerCase();
    } else if (/^[0-9]$/.test(key)) {
      init.code = 'Digit' + key;
    }
    return init;
  }

  // Presses and lets go of a key, where a keyboard's press goes when nothing has the focus.
  function sendKey(key) {
    const init = keyInit(key);
    document.body.dispatchEvent(new KeyboardEvent('keydown', init));
    document.body.dispatchEvent(new KeyboardEvent('keyup', init));
  }

  let typed = [];  // the field's characters already passed on to the program

  function clearTyping() {
    typing.value = '';
    typed = [];
  }

  // What the phone's keyboard (or its input method, or its corrections) changed in the field goes
  // on as a keyboard would type it: Backspace for each character taken away from the end, then the
  // new ones. Keys a keyboard types directly (a physical one, Enter) reach the program themselves,
  // which takes them, and never change the field.
  typing.addEventListener('input', () => {
    const now = Array.from(typing.value);
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = same; i < typed.length; ++i) sendKey('Backspace');
    for (const character of now.slice(same)) sendKey(character);
    typed = now;
  });
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType !== 'insertLineBreak' && event.inputType !== 'insertParagraph') return;
    event.preventDefault();
    sendKey('Enter');
    endTyping();
  });
  // Enter confirms what was written: the field starts empty for the next answer, and the phone's
  // keyboard goes away so that the screen and the keypad are seen whole.
  typing.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') endTyping();
  });
  function endTyping() {
    clearTyping();
    typing.blur();
  }

  // A key held down repeats from REPEAT_DELAY_MS on, until it is let go; the tap that ends such
  // a hold gives nothing more, its first repeat having been the press. Returns whether the click
  // that follows ends a hold.
  function repeatWhileHeld(button) {
    let timer = 0;
    let repeated = false;
    const stop = () => {
      clearTimeout(timer);
      clearInterval(timer);
    };
    button.addEventListener('pointerdown', (event) => {
      if (!event.isPrimary || event.button !== 0) return;
      stop();
      repeated = false;
      timer = setTimeout(() => {
        repeated = true;
        sendKey(button.dataset.key);
        timer = setInterval(() => sendKey(button.dataset.key), REPEAT_EVERY_MS);
      }, REPEAT_DELAY_MS);
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(type, stop);
    return () => {
      const held = repeated;
      repeated = false;
      return held;
    };
  }

  for (const button of keys.querySelectorAll('button[data-key]')) {
    const endsHold = button.hasAttribute('data-repeat') ? repeatWhileHeld(button) : () => false;
    // A tap leaves the focus where it was: in the field, the phone's keyboard stays open.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    // A long press is a held key, not the browser's menu.
    button.addEventListener('contextmenu', (event) => event.preventDefault());
    button.addEventListener('click', (event) => {
      event.currentTarget.blur();
      if (endsHold()) return;
      const key = event.currentTarget.dataset.key;
      sendKey(key);
      if (key === 'Enter') clearTyping();
    });
  }

  function show(shown) {
    keypad.hidden = !shown;
    document.body.classList.toggle('keypad', shown);
    toggle.setAttribute('aria-expanded', String(shown));
  }

  function storedChoice() {
    try {
      return localStorage.getItem(CHOICE);
    } catch (error) {
      return null;  // storage refused: the page decides every time
    }
  }

  toggle.addEventListener('click', (event) => {
    event.currentTarget.blur();
    const shown = keypad.hidden;
    show(shown);
    try {
      localStorage.setItem(CHOICE, shown ? 'shown' : 'hidden');
    } catch (error) {
      // not kept: the choice holds until the page is left
    }
  });

  const choice = storedChoice();
  const touchOnly = matchMedia('(pointer: coarse)').matches && matchMedia('(hover: none)').matches;
  show(choice === 'shown' || (choice === null && touchOnly));
  // The first touch on a screen that also has a mouse or keyboard shows it too, unless the player
  // has chosen otherwise; only once the touch has done what it does (a tap on the start button
  // starts the program), as the page moves when the keypad comes.
  const AFTER_TOUCH_MS = 600;  // when a touch that is no tap has ended
  const showAfterTouch = () => {
    if (storedChoice() === null) show(true);
  };
  const onFirstTouch = (event) => {
    if (event.pointerType !== 'touch') return;
    window.removeEventListener('pointerdown', onFirstTouch, true);
    window.addEventListener('click', () => setTimeout(showAfterTouch, 0), { capture: true, once: true });
    window.addEventListener('pointerup', () => setTimeout(showAfterTouch, AFTER_TOUCH_MS), { capture: true, once: true });
  };
  if (choice === null) window.addEventListener('pointerdown', onFirstTouch, true);
})();
