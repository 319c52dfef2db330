// The page of the map of recovery, not yet drawn: it says so and waits for a key.
#include "lab/RecoveryMapPage.h"

#include "lab/Page.h"

namespace lab {

void ShowRecoveryMap(pc::Pc& pc, const core::lab::ModelParameters&, const core::lab::Vector6&,
                     const std::function<void(const core::lab::LabRunOptions&)>&) {
  StartPage(pc, "MAPPA DELLE PARTENZE");
  SayCentred(pc, 12, "non ancora disponibile");
  WaitOnPage(pc, "Un tasto: il menu");
}

}  // namespace lab
