/*
 * Pins the icon and buttons LookOf gives each box kind; Question needs its Cancel because a
 * transfer ends the program on any answer but OK.
 */
#include "app/BoxLook.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

TEST(BoxLookTest, theQuestionIsCriticalWithOkAndCancelAndTheOthersHaveOkAlone) {
    EXPECT_EQ(LookOf(BoxKind::Question).icon, BoxIcon::Critical);
    EXPECT_EQ(LookOf(BoxKind::Question).buttons, BoxButtons::OkCancel);
    EXPECT_EQ(LookOf(BoxKind::Report).icon, BoxIcon::Warning);
    EXPECT_EQ(LookOf(BoxKind::Report).buttons, BoxButtons::Ok);
    EXPECT_EQ(LookOf(BoxKind::Failure).icon, BoxIcon::Critical);
    EXPECT_EQ(LookOf(BoxKind::Failure).buttons, BoxButtons::Ok);
}

} // namespace
} // namespace quorvale
