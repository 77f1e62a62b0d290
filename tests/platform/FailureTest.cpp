/*
 * Checks how a failure words its cause, and that its number can be read only while it is being
 * handled.
 */
#include "platform/Failure.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(FailureTest, carriesItsNumberAndDescriptionWithTheSystemsCause) {
    EXPECT_EQ(FailureNumber(), 0);
    try {
        throw Failure(kDiskFull, "No space left on device");
    } catch (const Failure& failure) {
        EXPECT_EQ(FailureNumber(), kDiskFull);
        EXPECT_STREQ(failure.what(), "Disk full (No space left on device)");
    }
    EXPECT_EQ(FailureNumber(), 0);
    // A cause that merely repeats the number's own words is not added in brackets.
    EXPECT_EQ(Failure(kPermissionDenied, "Permission denied").description(), "Permission denied");
}

} // namespace
} // namespace quorvale
