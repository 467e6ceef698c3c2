// The main of the Windows GoogleTest programs: GoogleTest's own, plus the
// wait for threads still starting (see threadstart-win.h) before the
// process ends.
#include <gtest/gtest.h>

#include "threadstart-win.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    int const rcExit = RUN_ALL_TESTS();
    if (!TstWaitForThreadStarts())
        return 1;
    return rcExit;
}
