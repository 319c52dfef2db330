// The program's command line: which frontend runs it and, headless, with what.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool help = false;     // print the help and end
  bool version = false;  // print the version and end
  bool headless = false;
  bool window = false;                  // desktop: start in a window instead of full screen
  bool integerScale = false;            // desktop: every pixel a whole number of screen pixels
  std::string dataFolder;               // the resource folder given; empty: the usual places
  std::string keysPath;                 // headless: the key script
  std::string screensFolder;            // headless: where the screens are written
  std::string soundLogPath;             // headless: where the tones are logged
  std::optional<int> timeOfDaySeconds;  // headless: the clock at start, default the real one
  bool noRecords = false;               // no record of the games in partite/
  bool lab = false;                     // the laboratory instead of the game
  std::string replayPath;               // a record to show again, in the window or headless
  std::string verifyPath;               // a record to compute again and check
  std::string plotPath;                 // a record to draw ...
  std::string plotOutPath;              // ... as this SVG file
  std::string classAddress;             // the class every game's record goes to, "http://ADDRESS:8037/CODE"
};

// Parses the arguments after the program name; on a fault returns nothing with a message.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments, std::string* error);

// Seconds since midnight of a time "HH:MM:SS", if it is one.
std::optional<int> ParseTimeOfDay(const std::string& text);

inline constexpr const char* kUsage =
    "uso: palindreto [--window] [--integer-scale] [--data CARTELLA] [--no-records | --classe INDIRIZZO]\n"
    "     palindreto --headless [--keys FILE] [--screens CARTELLA] [--sound-log FILE]\n"
    "                [--time HH:MM:SS] [--data CARTELLA] [--no-records | --classe INDIRIZZO]\n"
    "     palindreto --lab [--window | --headless ...] [--data CARTELLA] [--no-records]\n"
    "     palindreto [--window | --headless ...] --replay PARTITA\n"
    "     palindreto --verify PARTITA\n"
    "     palindreto --plot PARTITA GRAFICO.svg\n"
    "     palindreto --help | --version\n";

// What --help adds to the usage.
inline constexpr const char* kOptionsHelp =
    "\n"
    "Il Palindreto: tieni in piedi il pendolo doppio rovesciato spingendo il carrello.\n"
    "\n"
    "Opzioni:\n"
    "  --window            parte in una finestra invece che a schermo intero\n"
    "  --integer-scale     ogni pixel del gioco è lo stesso numero intero di pixel dello\n"
    "                      schermo, in larghezza e in altezza: immagine più piccola, mai sfumata\n"
    "  --data CARTELLA     legge da CARTELLA le immagini del gioco e la prima classifica\n"
    "  --headless          senza finestra e senza suono, su un orologio virtuale\n"
    "  --keys FILE         (con --headless) i tasti da battere, una riga per ogni attesa\n"
    "  --screens CARTELLA  (con --headless) scrive le schermate in CARTELLA\n"
    "  --sound-log FILE    (con --headless) scrive in FILE una riga per ogni nota\n"
    "  --time HH:MM:SS     (con --headless) l'ora del giorno alla partenza\n"
    "  --no-records        non registra le partite in partite/\n"
    "  --classe INDIRIZZO  invia ogni partita alla classe (http://INDIRIZZO:8037/CODICE), come la\n"
    "                      pagina del gioco; quelle che non partono restano in partite/ e vanno\n"
    "                      all'avvio seguente (nella finestra anche dalla riga classe= delle impostazioni)\n"
    "  --lab               il laboratorio: progetta una legge di controllo, provala\n"
    "                      sul pendolo, allenati con i suoi consigli\n"
    "  --replay PARTITA    rivede una partita registrata, al ritmo vero del pendolo\n"
    "  --verify PARTITA    ricalcola una partita registrata e dice se il punteggio torna\n"
    "  --plot PARTITA GRAFICO.svg  disegna il grafico di una partita registrata\n"
    "  -h, --help          mostra questo aiuto ed esce\n"
    "  --version           mostra la versione ed esce\n"
    "\n"
    "Tasti: F11 o Alt+Invio passano tra schermo intero e finestra; F12 spegne e riaccende\n"
    "il suono; Alt+PagSu e Alt+PagGiù alzano e abbassano il volume; chiudere la finestra\n"
    "termina il gioco. Volume e audio restano per la volta seguente.\n"
    "\n";

}  // namespace app
