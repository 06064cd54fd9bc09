/*
 * Checks that the platform timer returns the time set on the headless clock.
 */
#include <gtest/gtest.h>

#include "platform/headless/os_headless.h"
#include "platform/os_thread.h"

TEST(Smoke, ClockSteps) {
    HL_Reset();
    HL_SetTime(5);
    EXPECT_EQ(OS_timeGetTime(), 5u);
}
