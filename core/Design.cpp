// The texts of the refusals of a feedback design.
#include "core/Design.h"

namespace core::lab {

// Every enumerator has its case and there is no default, so a compiler that checks switches can
// point out a new reason left without text. The views refer to string literals, which stay valid
// for the whole program.
std::string_view RefusalText(DesignRefusal refusal) {
  switch (refusal) {
    case DesignRefusal::None:
      return "";
    case DesignRefusal::NonFinite:
      return "valore non numerico";
    case DesignRefusal::InvalidModel:
      return "parametri del modello non validi";
    case DesignRefusal::RightHalfPlane:
      return "polo con parte reale non negativa";
    case DesignRefusal::OutsideUnitCircle:
      return "polo non interno al cerchio unitario";
    // Real gains give a characteristic polynomial with real coefficients, so -1+2i can be a pole
    // only together with -1-2i.
    case DesignRefusal::MissingConjugate:
      return "manca il polo coniugato";
    case DesignRefusal::IllConditioned:
      return "piazzamento mal condizionato";
    case DesignRefusal::NotReachable:
      return "sistema non raggiungibile";
    case DesignRefusal::InvalidWeight:
      return "peso non valido";
    case DesignRefusal::NotStabilisable:
      return "sistema non stabilizzabile";
    case DesignRefusal::ImaginaryAxisEigenvalue:
      return "hamiltoniana: autovalori con Re = 0";
    case DesignRefusal::UnitCircleEigenvalue:
      return "fascio simplettico: autovalori |z| = 1";
    case DesignRefusal::NotObservable:
      return "sistema non osservabile dalle misure";
    case DesignRefusal::NoMeasurementNoise:
      return "rumore di misura nullo";
    case DesignRefusal::NoProcessNoise:
      return "rumore di processo nullo";
  }
  // Reached only by a value that is no enumerator, such as a cast integer; it reads like None.
  return "";
}

}  // namespace core::lab
