// The search, pass by pass, for the setting at which the sequence meets its bit rate: first over
// the nominal QP, then, when no QP is left to try, over refLumaSad.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "control/multipass/amqp_search.h"
#include "control/multipass/mp_meta_data.h"
#include "core/qp.h"

namespace jvt {

// How an analysis pass went.
struct PassOutcome {
  int pass;         // The pre-pass is 0.
  uint32_t target;  // Bit/s.
  double error;     // Percent above the target.
  // Set when intra pictures nearly fill the buffer: the percentage by which they should shrink.
  std::optional<double> bigIError;

  // Too few bits are more acceptable than too many.
  bool RateIsClose() const { return error > -20 && error < 5; }
};

class QpSearch {
 public:
  // `frames` outlives the search.
  QpSearch(const MPMetaData& frames, bool masking_on) : frames_(frames), masking_on_(masking_on) {}

  void Start(QpSetting setting) { setting_ = setting; }
  QpSetting setting() const { return setting_; }
  bool inRefLumaSadPhase() const { return in_ref_luma_sad_phase_; }

  // Whether the nominal QP is at the end of its range with the rate still off.
  bool CannotGoLower(double error) const { return setting_.nominalQp >= 49 && error > 5; }
  bool CannotGoHigher(double error) const {
    return setting_.nominalQp <= kLowestUsefulQp && error < -20;
  }

  // Takes in the pass that ran with setting(). Returns whether there is a new setting to try.
  bool ProcessNormalPass(const PassOutcome& outcome);

  void PrintFinalQp(const PassOutcome& outcome) const;
  void PrintNewSetting(const char* caller) const;

 private:
  static constexpr int kNoQp = 99;

  struct SearchPoint {
    QpSetting setting{kNoQp};
    double avgQp = kNoQp;
    double error = 8192;

    bool Exists() const { return avgQp != kNoQp; }
    bool Undershoots() const { return error < 0; }
  };

  void RecordSearchPoint(const SearchPoint& point, bool forced);
  void KeepBracket(const SearchPoint& point);
  void UpdateBounds();
  double InterpolatedAmqp() const;
  std::optional<int> FindRefLumaSadForInterpolatedAmqp(int nominal_qp) const;

  void SearchNominalQp(PassOutcome& outcome, double avg_qp);
  std::optional<QpSetting> coarseAdjustment(double error, double avg_qp, bool big_step);
  std::optional<int> NominalQpBetweenPoints();
  bool MatchMasking(QpSetting& setting, double target, AmqpOrigin origin) const;

  bool SearchRefLumaSad(const PassOutcome& outcome, double avg_qp);
  std::optional<int> fineAdjustment(double error, double avg_qp) const;
  void PrintFinalRefLumaSad(const PassOutcome& outcome) const;

  const MPMetaData& frames_;
  const bool masking_on_;
  QpSetting setting_;
  QpSetting estimate_;                 // Of the last coarse step, before the bounds were applied.
  std::array<SearchPoint, 2> points_;  // Two passes, on either side of the target if possible.
  int lowest_qp_ = 0;
  int highest_qp_ = kMaxQp;
  bool in_ref_luma_sad_phase_ = false;
};

}  // namespace jvt
