#pragma once
// Component-wise closeness for vectors, for tests of anything spatial.

#include <gtest/gtest.h>

#include "platform/math/vector.h"

namespace sl::testing {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace sl::testing
