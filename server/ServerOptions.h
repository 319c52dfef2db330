// What palindreto-classe is told to do: its command line, and the settings file it may name
// (the one a school's installation keeps, /etc/palindreto/palindreto-classe.conf), whose lines
// are the long options without their dashes. The command line wins over the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Connections.h"

namespace server {

inline constexpr int kDefaultPort = 8037;

struct ServerOptions {
  std::string database;  // an SQLite file or a PostgreSQL URI; empty: the user's own file
  std::string site;      // the game's built page; empty: the installed one or this tree's
  std::string host = "0.0.0.0";
  int port = kDefaultPort;
  bool newKey = false;   // a new teacher's key in place of the old one
  bool keyOnly = false;  // the new key made, and no serving
  std::string keyFile;   // where a new key is written (for the owner alone) instead of the terminal
  std::string tlsCert, tlsKey;
  std::string copyInto;  // copy the database into this one (a PostgreSQL URI or a file), and end
  std::string settingsFile;
  ConnectionLimits limits;
  bool help = false;
};

// The options of the arguments after the program's name, with the settings file's they name;
// nothing, with a message naming the option or the file and its line, when they are wrong.
std::optional<ServerOptions> ReadServerOptions(const std::vector<std::string>& arguments, std::string* error);

// The settings of a settings file's text: lines "nome = valore", blank lines and "#" lines left
// out; a line that is none of these, an option the file may not hold or a wrong value is said
// with its line.
bool ReadSettingsText(std::string_view text, const std::string& fileName, ServerOptions* options, std::string* error);

inline constexpr const char* kServerUsage =
    "uso: palindreto-classe [--db FILE|postgresql://...] [--porta N] [--indirizzo IP] [--sito CARTELLA]\n"
    "                       [--nuova-chiave] [--file-chiave FILE] [--tls-cert FILE --tls-key FILE]\n"
    "                       [--connessioni N] [--connessioni-per-indirizzo N] [--tempo-richiesta S]\n"
    "                       [--impostazioni FILE]\n"
    "     palindreto-classe [--db FILE|postgresql://...] --copia-in postgresql://...|FILE\n"
    "     palindreto-classe [--db FILE|postgresql://...] [--file-chiave FILE] --solo-chiave\n"
    "Il server di classe di Il Palindreto: la pagina del gioco per ogni studente della rete,\n"
    "la classifica della classe con ogni partita ricalcolata, la lavagna e la pagina del docente.\n"
    "  --db FILE          il database SQLite (se no palindreto-classe.db nella cartella dei dati\n"
    "                     dell'utente), o un database PostgreSQL (postgresql://UTENTE@HOST/NOME),\n"
    "                     che pi\xC3\xB9 server possono usare insieme\n"
    "  --porta N          la porta (8037; 0 per una porta libera qualsiasi)\n"
    "  --indirizzo IP     l'indirizzo su cui ascoltare (0.0.0.0: tutti)\n"
    "  --sito CARTELLA    la pagina del gioco costruita (tools/web.sh)\n"
    "  --nuova-chiave     una nuova chiave del docente al posto della vecchia\n"
    "  --file-chiave FILE scrive una chiave nuova in FILE, leggibile solo dal suo proprietario,\n"
    "                     invece che sul terminale\n"
    "  --solo-chiave      fa una nuova chiave del docente, la mostra (o la scrive in --file-chiave)\n"
    "                     ed esce, senza servire le pagine\n"
    "  --tls-cert FILE, --tls-key FILE   HTTPS con questo certificato e questa chiave\n"
    "  --connessioni N    i collegamenti aperti insieme, al pi\xC3\xB9 (2000)\n"
    "  --connessioni-per-indirizzo N   quelli da uno stesso indirizzo, al pi\xC3\xB9 (200)\n"
    "  --tempo-richiesta S  i secondi per ricevere una richiesta intera (30)\n"
    "  --impostazioni FILE  legge le opzioni da FILE, una riga \"nome = valore\" ciascuna\n"
    "                     (i nomi delle opzioni senza --); la riga di comando vale di pi\xC3\xB9\n"
    "  --copia-in DEST    copia il database (--db) in DEST, un database senza classi, ed esce\n";

}  // namespace server
