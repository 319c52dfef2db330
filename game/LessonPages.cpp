// The lesson's seven pages on the graphics screen: titles, body lines and the drawings on them.
#include "game/LessonPages.h"

#include <cassert>
#include <span>
#include <string_view>

namespace game {
namespace {

// The built-in blank body line.
constexpr std::string_view kSpaces = "                                      ";
static_assert(kSpaces.size() == 38);

// The body lines of each page, from the row where its body starts. The Italian text writes an
// apostrophe after a vowel in place of an accented letter.
constexpr std::string_view kPage1Body[] = {
    " Il pendolo doppio rovesciato e'ovvia-",  // 7
    " mente  instabile. Si  tratta pertanto",  // 8
    " di  stabilizzarlo  con una  legge  di",  // 9
    " controllo  che  faccia  dipendere  la",  // 10
    " forza applicata al carrello dalle po-",  // 11
    " sizioni e dalle velocita'del carrello",  // 12
    " e delle aste. Cio'e'possibile (almeno",  // 13
    " per piccoli scostamenti  dall'equili-",  // 14
    " brio) perche' il sistema linearizzato",  // 15
    " e'completamente raggiungibile.       ",  // 16
};
constexpr std::string_view kPage2Top[] = {
    " Nel seguito verra' usata  la seguente",  // 3
    " notazione:",                             // 4
};
// Row 5 stays empty.
constexpr std::string_view kPage2Body[] = {
    " t  = tempo                  [sec]",      // 6
    " x1 = posizione del carrello [m]",        // 7
    " x2 = velocita' del carrello [m/sec]",    // 8
    " x3 = inclinazione della",                // 9
    "      prima asta             [rad]",      // 10
    " x4 = velocita' angolare",                // 11
    "      prima asta             [rad/sec]",  // 12
    " x5 = inclinazione della",                // 13
    "      seconda asta           [rad]",      // 14
    " x6 = velocita' angolare",                // 15
    "      seconda asta           [rad/sec]",  // 16
    " u  = forza applicata al",                // 17
    "      carrello               [kgp]",      // 18
    " g  = accelerazione   di",                // 19
    "      gravita'               [m/sec ]",   // 20
};
constexpr std::string_view kPage3Body[] = {
    " Usando le leggi della meccanica clas-",  // 5
    " sica si  perviene ad  un sistema di 6",  // 6
    " equazioni differenziali",                // 7
    "",                                        // 8
    "              dx/dt=f(x,u)            ",  // 9
    "",                                        // 10
    " dove x e'il vettore di stato x1,x2,x3",  // 11
    " ...,x6. La funzione generatrice f di-",  // 12
    " pende  dalle masse e dalle  lunghezze",  // 13
    " delle  aste, ed e' non  lineare  in x",  // 14
    " (contiene seni e coseni).  Il sistema",  // 15
    " puo' tuttavia essere linearizzato in-",  // 16
    " torno all'equilibrio x=0.",              // 17
};
constexpr std::string_view kPage4Body[] = {
    " Tenendo conto che le aste sono lunghe",  // 3
    " 1 metro e le masse sono di 1 chilo,il",  // 4
    " sistema linearizzato",                   // 5
    "             dx/dt=Ax+bu              ",  // 6
    " e' dato da",                             // 7
    kSpaces,                                   // 8
    "      0   1   0   0   0   0         0 ",  // 9
    kSpaces,                                   // 10
    "      0   0   -2g 0   0   0         1 ",  // 11
    kSpaces,                                   // 12
    "      0   0   0   1   0   0         0 ",  // 13
    " A =                           b =    ",  // 14
    "      0   0   4g  0   -g  0        -1 ",  // 15
    kSpaces,                                   // 16
    "      0   0   0   0   0   1         0 ",  // 17
    kSpaces,                                   // 18
    "      0   0   -2g 0   2g  0         0 ",  // 19
};
constexpr std::string_view kPage5Body[] = {
    " La matrice di raggiungibilita'",         // 3
    kSpaces,                                   // 4
    " K =   b  Ab  A(Ab)  ...   ...   ...",    // 5
    kSpaces,                                   // 6
    " del sistema linearizzato risulta",       // 7
    kSpaces,                                   // 8
    "       0   1   0     19.6  0     768  ",  // 9
    kSpaces,                                   // 10
    "       1   0   19.6  0     768   0    ",  // 11
    kSpaces,                                   // 12
    "       0  -1   0    -39.2  0    -1729 ",  // 13
    " K =                                  ",  // 14
    "      -1   0  -39.2  0    -1729  0    ",  // 15
    kSpaces,                                   // 16
    "       0   0   0     19.6  0     1152 ",  // 17
    kSpaces,                                   // 18
    "       0   0   19.6  0     1152  0    ",  // 19
    kSpaces,                                   // 20
    " Poiche'det[K]=-14173478 #0 il sistema",  // 21
    " e'completamente raggiungibile.",         // 22
};
constexpr std::string_view kPage6Body[] = {
    " Poiche'il sistema linearizzato e'com-",  // 5
    " pletamente raggiungibile, e'possibile",  // 6
    " determinare una legge di controllo   ",  // 7
    kSpaces,                                   // 8
    "     u = k1x1 + k2x2 + ... + k6x6",       // 9
    kSpaces,                                   // 10
    " che stabilizza il sistema.           ",  // 11
    " Anzi e'possibile scegliere il vettore",  // 12
    " riga [k1  k2  ...  k6] in modo che il",  // 13
    " sistema risultante                   ",  // 14
    kSpaces,                                   // 15
    "           dx/dt = (A+bk')x           ",  // 16
    kSpaces,                                   // 17
    " abbia autovalori uguali a sei autova-",  // 18
    " lori prefissati ad arbitrio.         ",  // 19
};
constexpr std::string_view kPage7Body[] = {
    " Volendo stabilizzare il sistema e'ne-",  // 5
    " cessario che gli autovalori prefissa-",  // 6
    " ti siano  tutti negativi.  Se  questi",  // 7
    " autovalori,  espressi in 1/sec,  sono",  // 8
    " ad esempio pari a                    ",  // 9
    kSpaces,                                   // 10
    "   -4.8, -4.9, -5, -5.1, -5.2, -5.3,  ",  // 11
    kSpaces,                                   // 12
    " i coefficienti ki della legge di con-",  // 13
    " trollo risultano, a conti fatti      ",  // 14
    kSpaces,                                   // 15
    "   -86, -102, +355, -72, -994, -263.  ",  // 16
    kSpaces,                                   // 17
    " Vediamo cosa succede se il palindreto",  // 18
    " adotta questa legge di controllo.    ",  // 19
};

// A block of body lines from a row on.
struct BodyBlock {
  int firstRow = 0;
  std::span<const std::string_view> lines;
};

struct LessonPage {
  std::string_view title;
  int titleColumn;
  BodyBlock first;
  BodyBlock second;  // only the notation page has one
};

const LessonPage kPages[kLessonPages + 1] = {
    {},
    {"RIASSUNTO", 16, {7, kPage1Body}, {}},
    {"NOTAZIONE", 16, {3, kPage2Top}, {6, kPage2Body}},
    {"IL  SISTEMA", 15, {5, kPage3Body}, {}},
    {"LINEARIZZAZIONE", 13, {3, kPage4Body}, {}},
    {"RAGGIUNGIBILITA'", 13, {3, kPage5Body}, {}},
    {"STABILIZZABILITA'", 12, {5, kPage6Body}, {}},
    {"STABILIZZABILITA'", 12, {5, kPage7Body}, {}},
};

// The drawing macros: tall and short brackets around the matrices, a small superscript 2.
constexpr std::string_view kTallLeftBracket = "C3 L3 D92 R3";
constexpr std::string_view kTallRightBracket = "C3 R3 D92 L3";
constexpr std::string_view kShortLeftBracket = "C3 L3 D19 R3";
constexpr std::string_view kShortRightBracket = "C3 R3 D19 L3";
constexpr std::string_view kSuperscriptTwo = "C3 D1 U1 R3 D1 G3 R3";

// A drawing: its page, the point it starts from and its macro, in the order they are drawn.
struct Drawing {
  int page;
  int x, y;
  std::string_view macro;
};

constexpr Drawing kDrawings[] = {
    {2, 281, 150, kSuperscriptTwo},  // m/sec squared, in the blank of "[m/sec ]" on row 20
    {4, 41, 62, kTallLeftBracket},   // matrix A, rows 9 to 19
    {4, 220, 62, kTallRightBracket},  {4, 276, 62, kTallLeftBracket},  // vector b
    {4, 299, 62, kTallRightBracket},  {5, 41, 62, kTallLeftBracket},   // the reachability matrix K, rows 9 to 19
    {5, 299, 62, kTallRightBracket},  {5, 41, 27, kShortLeftBracket},  // the row of b, Ab, A(Ab) on row 5
    {5, 299, 27, kShortRightBracket},
};

constexpr int kDrawingColour = 3;

void PrintBlock(pc::Pc& pc, const BodyBlock& block) {
  if (block.lines.empty()) return;
  pc.Locate(block.firstRow, 1);
  for (std::string_view line : block.lines) pc.PrintLine(line);
}

}  // namespace

void PrintLessonPage(pc::Pc& pc, int page) {
  assert(page >= 1 && page <= kLessonPages);
  const LessonPage& p = kPages[page];
  pc.Locate(1, p.titleColumn);
  pc.PrintLine(p.title);
  PrintBlock(pc, p.first);
  PrintBlock(pc, p.second);
  // The drawings come after all the text of the page.
  for (const Drawing& d : kDrawings) {
    if (d.page != page) continue;
    // A line from the start point to itself sets that pixel and makes it the last point used.
    pc.Line(d.x, d.y, d.x, d.y, kDrawingColour);
    pc.Draw(d.macro);
  }
}

}  // namespace game
