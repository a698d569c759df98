// The main of every test binary: GoogleTest's own, plus a JSON report of the
// run in the folder that DALMORA_TEST_REPORTS names, if any. The report is
// named after the run's CTest name (DALMORA_TEST_RUN), so that the shards of
// a binary keep theirs apart, and each caller picks its own folder (the
// clock sweep one for each instant). A --gtest_output argument still wins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* folder = std::getenv("DALMORA_TEST_REPORTS");
    const char* run = std::getenv("DALMORA_TEST_RUN");
    if (folder != nullptr && *folder != '\0' && run != nullptr && *run != '\0')
        GTEST_FLAG_SET(output, std::string("json:") + folder + "/" + run + ".json");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
