// The lesson's pages as they must look, drawn independently of the program: texts and drawings.
#pragma once

#include <string>

#include "platform/Screen.h"

namespace testing_support {

// Holds the seven lesson pages as data and paints one of them on a fresh screen, so that a test
// can compare it pixel by pixel with what the program drew. Titles and body rows are kept as text
// with a position, brackets and the small exponent as pixel strokes; the page number in each entry
// picks what belongs to a page. ExpectedLessonPage puts down the title, then the body, then the
// strokes, and FirstDifference scans the result against the actual screen. A page number found in
// none of the tables gives a screen without text or strokes.
inline constexpr const char* kSpaces = "                                      ";

// A string and where it starts, shared by two tables that read the middle number differently.
struct PageRow {
  int page;
  // Counted from 1. In kBodies it is the screen row and the text starts in column 1; in kTitles it
  // is the column, since titles are on row 1. So {1, 16, "RIASSUNTO"} fills columns 16 to 24 of
  // row 1.
  int row;
  const char* text;
};

// The title of each page on row 1, and the rows of its body.
inline const PageRow kTitles[] = {
    {1, 16, "RIASSUNTO"},        {2, 16, "NOTAZIONE"},         {3, 15, "IL  SISTEMA"},       {4, 13, "LINEARIZZAZIONE"},
    {5, 13, "RAGGIUNGIBILITA'"}, {6, 12, "STABILIZZABILITA'"}, {7, 12, "STABILIZZABILITA'"},
};
// Spelling and spacing count, since a moved or changed letter shows up as differing pixels; forms
// like e'ovvia must stay as they are. Blank rows use 38 spaces, the width of a full text row. The
// figures of page 5 follow from A and b of page 4 with g = 9.8: the third column of K has 2g =
// 19.6 and -4g = -39.2, and the fifth has 19.6 * 39.2 = 768.32, shown as 768.
inline const PageRow kBodies[] = {
    {1, 7, " Il pendolo doppio rovesciato e'ovvia-"},
    {1, 8, " mente  instabile. Si  tratta pertanto"},
    {1, 9, " di  stabilizzarlo  con una  legge  di"},
    {1, 10, " controllo  che  faccia  dipendere  la"},
    {1, 11, " forza applicata al carrello dalle po-"},
    {1, 12, " sizioni e dalle velocita'del carrello"},
    {1, 13, " e delle aste. Cio'e'possibile (almeno"},
    {1, 14, " per piccoli scostamenti  dall'equili-"},
    {1, 15, " brio) perche' il sistema linearizzato"},
    {1, 16, " e'completamente raggiungibile.       "},
    {2, 3, " Nel seguito verra' usata  la seguente"},
    {2, 4, " notazione:"},
    {2, 6, " t  = tempo                  [sec]"},
    {2, 7, " x1 = posizione del carrello [m]"},
    {2, 8, " x2 = velocita' del carrello [m/sec]"},
    {2, 9, " x3 = inclinazione della"},
    {2, 10, "      prima asta             [rad]"},
    {2, 11, " x4 = velocita' angolare"},
    {2, 12, "      prima asta             [rad/sec]"},
    {2, 13, " x5 = inclinazione della"},
    {2, 14, "      seconda asta           [rad]"},
    {2, 15, " x6 = velocita' angolare"},
    {2, 16, "      seconda asta           [rad/sec]"},
    {2, 17, " u  = forza applicata al"},
    {2, 18, "      carrello               [kgp]"},
    {2, 19, " g  = accelerazione   di"},
    {2, 20, "      gravita'               [m/sec ]"},
    {3, 5, " Usando le leggi della meccanica clas-"},
    {3, 6, " sica si  perviene ad  un sistema di 6"},
    {3, 7, " equazioni differenziali"},
    {3, 8, ""},
    {3, 9, "              dx/dt=f(x,u)            "},
    {3, 10, ""},
    {3, 11, " dove x e'il vettore di stato x1,x2,x3"},
    {3, 12, " ...,x6. La funzione generatrice f di-"},
    {3, 13, " pende  dalle masse e dalle  lunghezze"},
    {3, 14, " delle  aste, ed e' non  lineare  in x"},
    {3, 15, " (contiene seni e coseni).  Il sistema"},
    {3, 16, " puo' tuttavia essere linearizzato in-"},
    {3, 17, " torno all'equilibrio x=0."},
    {4, 3, " Tenendo conto che le aste sono lunghe"},
    {4, 4, " 1 metro e le masse sono di 1 chilo,il"},
    {4, 5, " sistema linearizzato"},
    {4, 6, "             dx/dt=Ax+bu              "},
    {4, 7, " e' dato da"},
    {4, 8, kSpaces},
    {4, 9, "      0   1   0   0   0   0         0 "},
    {4, 10, kSpaces},
    {4, 11, "      0   0   -2g 0   0   0         1 "},
    {4, 12, kSpaces},
    {4, 13, "      0   0   0   1   0   0         0 "},
    {4, 14, " A =                           b =    "},
    {4, 15, "      0   0   4g  0   -g  0        -1 "},
    {4, 16, kSpaces},
    {4, 17, "      0   0   0   0   0   1         0 "},
    {4, 18, kSpaces},
    {4, 19, "      0   0   -2g 0   2g  0         0 "},
    {5, 3, " La matrice di raggiungibilita'"},
    {5, 4, kSpaces},
    {5, 5, " K =   b  Ab  A(Ab)  ...   ...   ..."},
    {5, 6, kSpaces},
    {5, 7, " del sistema linearizzato risulta"},
    {5, 8, kSpaces},
    {5, 9, "       0   1   0     19.6  0     768  "},
    {5, 10, kSpaces},
    {5, 11, "       1   0   19.6  0     768   0    "},
    {5, 12, kSpaces},
    {5, 13, "       0  -1   0    -39.2  0    -1729 "},
    {5, 14, " K =                                  "},
    {5, 15, "      -1   0  -39.2  0    -1729  0    "},
    {5, 16, kSpaces},
    {5, 17, "       0   0   0     19.6  0     1152 "},
    {5, 18, kSpaces},
    {5, 19, "       0   0   19.6  0     1152  0    "},
    {5, 20, kSpaces},
    {5, 21, " Poiche'det[K]=-14173478 #0 il sistema"},
    {5, 22, " e'completamente raggiungibile."},
    {6, 5, " Poiche'il sistema linearizzato e'com-"},
    {6, 6, " pletamente raggiungibile, e'possibile"},
    {6, 7, " determinare una legge di controllo   "},
    {6, 8, kSpaces},
    {6, 9, "     u = k1x1 + k2x2 + ... + k6x6"},
    {6, 10, kSpaces},
    {6, 11, " che stabilizza il sistema.           "},
    {6, 12, " Anzi e'possibile scegliere il vettore"},
    {6, 13, " riga [k1  k2  ...  k6] in modo che il"},
    {6, 14, " sistema risultante                   "},
    {6, 15, kSpaces},
    {6, 16, "           dx/dt = (A+bk')x           "},
    {6, 17, kSpaces},
    {6, 18, " abbia autovalori uguali a sei autova-"},
    {6, 19, " lori prefissati ad arbitrio.         "},
    {7, 5, " Volendo stabilizzare il sistema e'ne-"},
    {7, 6, " cessario che gli autovalori prefissa-"},
    {7, 7, " ti siano  tutti negativi.  Se  questi"},
    {7, 8, " autovalori,  espressi in 1/sec,  sono"},
    {7, 9, " ad esempio pari a                    "},
    {7, 10, kSpaces},
    {7, 11, "   -4.8, -4.9, -5, -5.1, -5.2, -5.3,  "},
    {7, 12, kSpaces},
    {7, 13, " i coefficienti ki della legge di con-"},
    {7, 14, " trollo risultano, a conti fatti      "},
    {7, 15, kSpaces},
    {7, 16, "   -86, -102, +355, -72, -994, -263.  "},
    {7, 17, kSpaces},
    {7, 18, " Vediamo cosa succede se il palindreto"},
    {7, 19, " adotta questa legge di controllo.    "},
};

// A line of the drawings, from one end to the other: horizontal, vertical or at 45 degrees.
struct Segment {
  int page;
  // Pixels counted from 0, not text cells, and both ends belong to the line.
  int x1, y1, x2, y2;
};
// Positions are tied to the text rows, where row r covers pixels 8(r - 1) to 8r - 1. The exponent
// at x 281 to 284 sits in column 36, the blank before the closing bracket of [m/sec ]. The tall
// brackets run from y 62 to 154, just outside rows 9 to 19 (y 64 to 151). Moving a row means
// moving its strokes too.
inline const Segment kSegments[] = {
    // The superscript 2 of m/sec on row 20.
    {2, 281, 150, 281, 151},
    {2, 281, 150, 284, 150},
    {2, 284, 150, 284, 151},
    {2, 284, 151, 281, 154},
    {2, 281, 154, 284, 154},
    // The brackets of A and b.
    {4, 41, 62, 38, 62},
    {4, 38, 62, 38, 154},
    {4, 38, 154, 41, 154},
    {4, 220, 62, 223, 62},
    {4, 223, 62, 223, 154},
    {4, 223, 154, 220, 154},
    {4, 276, 62, 273, 62},
    {4, 273, 62, 273, 154},
    {4, 273, 154, 276, 154},
    {4, 299, 62, 302, 62},
    {4, 302, 62, 302, 154},
    {4, 302, 154, 299, 154},
    // The brackets of K and of the row above it.
    {5, 41, 62, 38, 62},
    {5, 38, 62, 38, 154},
    {5, 38, 154, 41, 154},
    {5, 299, 62, 302, 62},
    {5, 302, 62, 302, 154},
    {5, 302, 154, 299, 154},
    {5, 41, 27, 38, 27},
    {5, 38, 27, 38, 46},
    {5, 38, 46, 41, 46},
    {5, 299, 27, 302, 27},
    {5, 302, 27, 302, 46},
    {5, 302, 46, 299, 46},
};

// Gives -1, 0 or 1, the step along one axis: from x 284 to 281 the difference is -3, so the step
// is -1.
inline int Sign(int v) { return (v > 0) - (v < 0); }

// The graphics screen as the page must look: its text in colour 3 and its drawings.
inline pc::Screen ExpectedLessonPage(int page) {
  pc::Screen screen;
  screen.SetFunctionKeyLine(false);
  screen.SelectGraphics();
  for (const PageRow& t : kTitles) {
    if (t.page != page) continue;
    // The field named row is the column here.
    screen.Locate(1, t.row);
    screen.PutText(t.text);
  }
  for (const PageRow& b : kBodies) {
    if (b.page != page) continue;
    screen.Locate(b.row, 1);
    screen.PutText(b.text);
  }
  // Strokes go on after the text because they share cells with it: the upright at x 38 lies in
  // column 5, where the rows of page 4 put spaces.
  for (const Segment& s : kSegments) {
    if (s.page != page) continue;
    const int dx = Sign(s.x2 - s.x1), dy = Sign(s.y2 - s.y1);
    // Both coordinates step together, so the end is met only on a horizontal, vertical or 45
    // degree line; any other slope would pass it and never stop. From (284,151) to (281,154) the
    // steps are -1 and +1, giving four pixels.
    for (int x = s.x1, y = s.y1;; x += dx, y += dy) {
      screen.SetPixel(x, y, 3);
      // Tested after the pixel is set, so the end point is drawn too and a line whose ends
      // coincide still gives one pixel.
      if (x == s.x2 && y == s.y2) break;
    }
  }
  return screen;
}

// The first pixel where two graphics screens differ, as text, or empty.
inline std::string FirstDifference(const pc::Screen& actual, const pc::Screen& expected) {
  // Goes from the top row down and left to right, so the pixel reported is the topmost one, and
  // the leftmost on that row. Colour values are compared, so a pixel lit in the wrong colour also
  // counts.
  for (int y = 0; y < pc::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc::kGraphicsWidth; ++x) {
      if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
        // The actual colour comes first, as in "pixel (38,62) is 0, not 3", so swapping the
        // arguments would turn the message round.
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(actual.Pixel(x, y)) +
               ", not " + std::to_string(expected.Pixel(x, y));
      }
    }
  }
  return "";
}

}  // namespace testing_support
