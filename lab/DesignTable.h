// The table of a design page: the poles, weights or gains asked in its first column, beside them
// the eigenvalues of the continuous loop A + bk' and of the loop as the game runs it (the force
// held 0.05 s: Ad + bd k', or one check late), each row's values paired, the largest real part
// and modulus under them, the gains, whether each loop is stable, and why the two may differ.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/LinearModel.h"
#include "platform/Pc.h"

namespace lab {

// The rows of a design page, and the first column of each of the table's three.
inline constexpr int kTableHeaderRow = 7;
inline constexpr int kTableFirstRow = 8;     // six rows
inline constexpr int kTableSeventhRow = 14;  // r of LQR, the condition number, the delayed loop's seventh
inline constexpr int kTableFooterRow = 15;   // the largest real part and modulus
inline constexpr int kTableGainsRow = 16;    // two rows
inline constexpr int kVerdictRow = 18;
inline constexpr int kOfferRow = 19;  // two rows
inline constexpr int kAskedColumn = 2;
inline constexpr int kContinuousColumn = 18;
inline constexpr int kSampledColumn = 30;
// The first column's values after "p1 ", the others' whole: each ends a blank before the next.
inline constexpr int kAskedWidth = kContinuousColumn - kAskedColumn - 4;
inline constexpr int kLoopWidth = kSampledColumn - kContinuousColumn - 1;

using Complex = std::complex<double>;

// For each value asked, the index of the value found that goes on its row: over the pairing with
// the smallest largest distance, then the smallest sum of distances. There may be more found
// than asked (the delayed loop's seventh eigenvalue): the indices of those left over follow, in
// their order, real ones where there are (a complex pair stays together).
std::vector<std::size_t> PairedOrder(std::span<const Complex> asked, std::span<const Complex> found);

// What a design asked for, to put each eigenvalue on the row of the pole it comes from: poles
// in s (beside which the continuous eigenvalues go) and poles in z (beside which the sampled go).
struct AskedPoles {
  std::optional<core::lab::Poles> s;
  std::optional<core::lab::Poles> z;
};

// The two loops of a law as the page's rows show them.
struct LoopColumns {
  std::vector<Complex> continuous;  // six eigenvalues of A + bk', 1/s
  std::vector<Complex> sampled;     // six of Ad + bd k', or seven of the loop one check late
  double largestReal = 0;           // of the continuous
  double spectralRadius = 0;        // of the sampled
  bool delayed = false;             // the sampled loop is the one of the force one check late
  bool ContinuousStable() const { return largestReal < 0; }
  bool SampledStable() const { return spectralRadius < 1; }
  // A law that balances the continuous loop but not the game's.
  bool Warning() const { return ContinuousStable() && !SampledStable(); }
};

// Both loops of finite gains on valid parameters. The continuous eigenvalues go beside the poles
// asked in s; without them, each beside the pole in z it maps nearest to by z = e^(sT), or in
// their order of real part. The sampled go beside the poles asked in z; without them, each
// beside the image e^(sT) of the continuous eigenvalue on its row.
LoopColumns ColumnsOf(const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains, bool delayed,
                      const AskedPoles& asked);

// Whether the two loops are stable, in a line of the page ("Stabile nel continuo, NON
// campionato!"), and whether it is a warning.
std::string VerdictText(const LoopColumns& columns);

// The table's headers: firstHeader ("poli", "pesi", "guadagni") over the first column.
void ShowTableHeaders(pc::Pc& pc, std::string_view firstHeader, bool delayed);
// The loops' columns, their footer, the gains and the verdict, drawn over what was there;
// gainsBelow: the gains on the two rows under the table (the page of the gains typed has them in
// its first column).
void ShowLoops(pc::Pc& pc, const LoopColumns& columns, const core::lab::Vector6& gains, bool gainsBelow);

// Why the continuous and the sampled loop differ, on rows 3 to 5, in place of what was asked.
void ExplainSampling(pc::Pc& pc);

}  // namespace lab
