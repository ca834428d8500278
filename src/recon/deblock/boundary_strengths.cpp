#include "recon/deblock/boundary_strengths.h"

#include <cstdlib>

#include "recon/deblock/strength_pass.h"

namespace jvt {
namespace {

// Whether list `q_list` of q predicts like list `p_list` of p. Two unused lists do.
bool PredictsAlike(const MotionRecord& q, int q_list, const MotionRecord& p, int p_list) {
  if (q.picId[q_list] != p.picId[p_list]) return false;
  if (q.picId[q_list] == 0) return true;
  return std::abs(q.mv[q_list].x - p.mv[p_list].x) <= kMaxSmoothMvDifference &&
         std::abs(q.mv[q_list].y - p.mv[p_list].y) <= kMaxSmoothMvDifference;
}

// Two blocks move alike if their predictions pair up, either list by list or crosswise.
bool MotionVectorsDiffer(const MotionRecord& q, const MotionRecord& p) {
  return !(PredictsAlike(q, 0, p, 0) && PredictsAlike(q, 1, p, 1)) &&
         !(PredictsAlike(q, 0, p, 1) && PredictsAlike(q, 1, p, 0));
}

struct PlainMotion {
  static bool Differs(const MotionRecord& q, const MotionRecord& p) {
    return &q != &p && MotionVectorsDiffer(q, p);
  }

  static EdgeStrengths CompareEdge(const MotionRecord* const* q, ptrdiff_t along,
                                   ptrdiff_t across) {
    EdgeStrengths edge = 0;
    for (int segment = 0; segment < 4; ++segment) {
      if (Differs(*q[segment * along], *q[segment * along - across])) edge |= 1U << (8 * segment);
    }
    return edge;
  }
};

}  // namespace

void ComputeBoundaryStrengths(LoopFilterContext& context, const MotionRecordPool& motion_pool,
                              int first_row, int end_row) {
  StrengthPass<PlainMotion>(context, motion_pool).Run(first_row, end_row);
}

}  // namespace jvt
