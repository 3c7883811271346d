#include "backtester/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace ravoline {
namespace {

// Each value of `part` is found in `whole`, in the same order.
bool in_order_within(const std::vector<double>& part, const std::vector<double>& whole) {
  auto at = whole.begin();
  for (const double v : part) {
    at = std::find(at, whole.end(), v);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

TEST(ThinCurve, ShortCurvesStayWhole) {
  for (const std::vector<double>& values : {std::vector<double>{}, {300.0}, {1.0, 2.0, 1.5}, std::vector<double>(400, 7.0)})
    EXPECT_EQ(thin_curve(values, 400), values);
}

// A long flat curve with one spike and one dip, a rising ramp, a sawtooth and a curve one value
// over the limit: each keeps its ends, every extreme and its order.
TEST(ThinCurve, LongCurvesKeepTheirEndsAndExtremesInOrder) {
  std::vector<double> flat(100000, 300.0);
  flat[1] = 301;
  flat[50000] = 900;
  flat[70001] = 2;
  flat.back() = 250;
  std::vector<double> ramp(5000);
  std::iota(ramp.begin(), ramp.end(), 0.0);
  std::vector<double> saw(7777);
  for (std::size_t i = 0; i < saw.size(); ++i) saw[i] = static_cast<double>(i % 13) * (i % 2 ? 1 : -1);
  std::vector<double> one_over(401);
  std::iota(one_over.begin(), one_over.end(), 10.0);

  for (const auto* values : {&flat, &ramp, &saw, &one_over}) {
    const auto curve = thin_curve(*values, 400);
    EXPECT_LE(curve.size(), 400u);
    EXPECT_EQ(curve.front(), values->front());
    EXPECT_EQ(curve.back(), values->back());
    EXPECT_TRUE(in_order_within(curve, *values));
    const auto [low, high] = std::minmax_element(values->begin(), values->end());
    EXPECT_EQ(*std::min_element(curve.begin(), curve.end()), *low);
    EXPECT_EQ(*std::max_element(curve.begin(), curve.end()), *high);
  }
  const auto spiky = thin_curve(flat, 400);
  EXPECT_NE(std::find(spiky.begin(), spiky.end(), 301.0), spiky.end());
  EXPECT_LT(std::find(spiky.begin(), spiky.end(), 900.0), std::find(spiky.begin(), spiky.end(), 2.0));
}

}  // namespace
}  // namespace ravoline
