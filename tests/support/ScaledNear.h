#pragma once

// Values compared with a tolerance relative to the largest magnitude of the expected ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlt::test {

// Expects as many values as expected, each within rel times the largest |expected|, which must
// be above least (a vanishing field would pass any comparison).
inline void expectScaledNear(const std::vector<double>& actual, const std::vector<double>& expected, double rel,
                             double least)
{
  ASSERT_EQ(actual.size(), expected.size());
  double scale = 0;
  for(double x : expected)
    scale = std::max(scale, std::fabs(x));
  ASSERT_GT(scale, least);
  for(std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], rel * scale) << i;
}

}
