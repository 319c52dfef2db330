// The page's language: the one chosen with its button (kept in the browser), else the first of
// the browser's languages that has a catalogue, else Italian. Its texts go into the page's
// elements that name a message (data-t: the text, data-t-html: the text as HTML, the catalogue's
// own; data-t-aria, data-t-title, data-t-placeholder, data-t-alt, data-t-key: those attributes),
// and the button switches to the next language: the page at once, the program from its next page.
'use strict';

(function () {
  const CHOICE = 'palindreto-lingua';  // localStorage: the language's code, once chosen
  const catalogue = self.palindretoCatalogue;
  const known = (code) => catalogue.languages.includes(code);

  function firstChoice() {
    let kept = null;
    try {
      kept = localStorage.getItem(CHOICE);
    } catch {
      // no storage: the browser's language
    }
    if (kept && known(kept)) return kept;
    for (const tag of navigator.languages ?? [navigator.language ?? '']) {
      const code = String(tag).toLowerCase().split(/[-_]/)[0];
      if (known(code)) return code;
    }
    return catalogue.languages[0];
  }

  let language = firstChoice();

  // The class server answers in the page's language: it reads it from this cookie.
  function tellTheServer() {
    document.cookie = 'lingua=' + language + '; path=/; SameSite=Strict; max-age=31536000';
  }
  tellTheServer();

  // A message of the page in its language, its %s filled in order.
  function text(key, ...args) {
    const found = catalogue.texts[language][key] ?? catalogue.texts[catalogue.languages[0]][key] ?? key;
    let next = 0;
    return found.replace(/%(%|s)/g, (all, what) => (what === '%' ? '%' : String(args[next++] ?? '')));
  }

  const ATTRIBUTES = { 'data-t-aria': 'aria-label', 'data-t-title': 'title', 'data-t-placeholder': 'placeholder',
    'data-t-alt': 'alt', 'data-t-key': 'data-key' };

  function apply(root = document) {
    document.documentElement.lang = text('Page.Lang');
    for (const element of root.querySelectorAll('[data-t]')) element.textContent = text(element.dataset.t);
    // The catalogue's HTML is the program's own, checked at its build: never a player's text.
    for (const element of root.querySelectorAll('[data-t-html]')) element.innerHTML = text(element.dataset.tHtml);
    for (const [from, to] of Object.entries(ATTRIBUTES)) {
      for (const element of root.querySelectorAll('[' + from + ']')) element.setAttribute(to, text(element.getAttribute(from)));
    }
    const description = document.querySelector('meta[name="description"]');
    if (description) description.content = text('Page.Description');
    const button = document.getElementById('lingua');
    if (button) {
      button.textContent = text('Page.Switch');
      button.title = text('Page.SwitchTitle');
    }
  }

  const listeners = [];
  function switchLanguage() {
    const at = catalogue.languages.indexOf(language);
    language = catalogue.languages[(at + 1) % catalogue.languages.length];
    try {
      localStorage.setItem(CHOICE, language);
    } catch {
      // The page's status line: "status" on the game's page and the board, "stato" on the teacher's.
      const status = document.getElementById('status') ?? document.getElementById('stato');
      if (status) status.textContent = text('Page.LanguageNotKept');
    }
    tellTheServer();
    apply();
    for (const listener of listeners) listener(language);
  }

  window.palindretoLingua = {
    get code() { return language; },
    text,
    apply,
    // listener(code) after each switch: host.js tells the program.
    onChange(listener) { listeners.push(listener); },
  };

  apply();
  document.getElementById('lingua')?.addEventListener('click', (event) => {
    event.preventDefault();
    switchLanguage();
    event.currentTarget.blur();
  });
}());
