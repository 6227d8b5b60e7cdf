/*
 * Checks that float vectors become integer vectors by adding a half and truncating, that
 * out-of-range input saturates, and that comparison and copying work field by field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PathTestUtil.h"
#include "path/Vec3.h"

namespace {

using Pathwright::Vec3df;
using Pathwright::Vec3di;

struct Rounding {
    float from;
    int32_t to;
};

TEST(Vec3dfToVec3di, AddsAHalfAndTruncatesTowardZero) {
    // The half is added to negatives too, so they move toward zero: -1.6 + 0.5 = -1.1 gives -1,
    // and -3.0 + 0.5 = -2.5 gives -2.
    const Rounding cases[] = {{2.5f, 3}, {-0.5f, 0},  {-1.6f, -1}, {-0.7f, 0}, {0.49f, 0},
                              {1.5f, 2}, {-1.5f, -1}, {-2.4f, -1}, {7.0f, 7},  {-3.0f, -2}};
    for (const Rounding& c : cases) EXPECT_EQ(Vec3di(Vec3df(c.from, 0.0f, 0.0f)).x, c.to) << c.from;
    EXPECT_EQ(Vec3df(2.5f, -0.5f, -1.6f).ToVec3di(), Vec3di(3, 0, -1));
}

TEST(Vec3dfToVec3di, SaturatesWhereNoIntegerExists) {
    // 1e20 lies far beyond the int32_t range, where a plain C++ cast would be undefined behaviour.
    const float huge = 1e20f;
    const Vec3di v(Vec3df(huge, -huge, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(v, Vec3di(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0));
}

TEST(Vec3Records, ConvertExactlyAndCompare) {
    // 16777216 is 2^24, up to which a float holds each integer exactly.
    const Vec3df f = Vec3di(16777216, -3, 0).ToVec3df();
    EXPECT_EQ(f.x, 16777216.0f);
    EXPECT_EQ(f.y, -3.0f);
    EXPECT_TRUE(Vec3di(1, 2, 3).Compare(Vec3di(1, 2, 3)));
    EXPECT_FALSE(Vec3di(1, 2, 3).Compare(Vec3di(1, 2, 4)));
    EXPECT_TRUE(Vec3di(1, 2, 3).CompareXY(Vec3di(1, 2, 4)));
    EXPECT_FALSE(Vec3di(1, 2, 3).CompareXY(Vec3di(0, 2, 3)));
    EXPECT_TRUE(Vec3df(0.5f, 1.0f, 2.0f).CompareXY(Vec3df(0.5f, 1.0f, 9.0f)));
    EXPECT_FALSE(Vec3df(0.5f, 1.0f, 2.0f).Compare(Vec3df(0.5f, 1.0f, 9.0f)));
}

TEST(Vec3Records, CopiesAreNewRecordsAndSharingIsExplicit) {
    auto shared = std::make_shared<Vec3df>(1.0f, 2.0f, 3.0f);
    auto holder = shared;  // what a component holding a script's record does
    Vec3df copy(*shared);
    holder->x = 9.0f;
    EXPECT_EQ(shared->x, 9.0f);
    EXPECT_EQ(copy.x, 1.0f);
}

}  // namespace
