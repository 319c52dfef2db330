// The page of the poles on the complex plane, not yet drawn: it says so and waits for a key.
#include "lab/PolePlane.h"

#include "lab/Page.h"

namespace lab {

void ShowPolePlane(pc::Pc& pc, const core::lab::ModelParameters&, const core::lab::Vector6&) {
  StartPage(pc, "POLI SUL PIANO COMPLESSO");
  SayCentred(pc, 12, "non ancora disponibile");
  WaitOnPage(pc, "Un tasto: il menu");
}

}  // namespace lab
