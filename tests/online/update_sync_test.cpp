// The update as a signed-in run meets it: a newer version announced by the
// synchronisation pass's answers is checked once, downloaded, and installed
// into a copy of the program folder when the run ends.

#include "tests/online/sync_world.h"
#include "tests/service/update_service.h"
#include "tests/support/files.h"

#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "online/auto_update.h"
#include "online/global.h"
#include "online/update.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"

#include <cstdio>

namespace online_test {
namespace {

using testing_support::ReadFile;

class UpdateSyncTest : public SyncWorld {
protected:
    // The update side is built on the same test service as the synchronisation world, so its
    // checks and downloads go to the port set up below.
    UpdateSyncTest() : updates_(service_) {}

    void SetUp() override
    {
        SyncWorld::SetUp();
        // The trailing slash lets file names be appended directly, as in program_ + "readme.txt",
        // which is where the install puts files whose folder is "?".
        program_ = Root() + "/program/";
        ASSERT_TRUE(plat::CreateFolders(program_));
        Dirs.AppDir.Set(program_.c_str());
        std::snprintf(App.UpdateWebProtocol[0], sizeof(App.UpdateWebProtocol[0]), "http");
        // The first update address slot points at the local service over plain http;
        // BuildServerAddresses derives the update addresses from App, and the test stops here if
        // that fails.
        std::snprintf(App.UpdateWebDomain[0], sizeof(App.UpdateWebDomain[0]), "127.0.0.1:%u", service_.Port());
        ASSERT_TRUE(BuildServerAddresses(App));
        // ResetRun in both SetUp and TearDown keeps update state of one test from reaching the
        // next.
        AutoUpdate.ResetRun();
    }

    void TearDown() override
    {
        SyncWorld::TearDown();
        AutoUpdate.ResetRun();
    }

    test_service::UpdateService updates_;
    std::string program_;
};

TEST_F(UpdateSyncTest, AnAnnouncedVersionIsCheckedOnceAndInstalledWhenTheRunEnds)
{
    SignIn();
    // With 600,000 bytes, data.bin needs three chunk requests, from offsets 0, 250000 and 500000.
    // Byte i holds i mod 251.
    std::string data(600000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i % 251);
    // Puts the characters the escaping must handle, and two zero bytes, at offset 1000.
    data.replace(1000, 8, std::string(":]\\\\]\0\0:", 8));
    updates_.SetNewestVersion(168);
    updates_.AddFile("readme.txt", "?", "0123456789");
    updates_.AddFile("data.bin", "share/extra", data);
    // The account side announces the same version, and the sync pass's answers carry that
    // announcement.
    accounts_.SetNewestVersion(168);

    g.RunOnlineNow();
    // WantUpdate turns nonzero once the announced version is checked and downloaded; RunUntilIdle
    // then lets the remaining work finish.
    ASSERT_TRUE(RunUntil([] { return g.WantUpdate != 0; }));
    ASSERT_TRUE(RunUntilIdle());
    // Later passes announce it again.
    g.RunOnlineNow();
    ASSERT_TRUE(RunUntilIdle());

    // One check, although the version was announced in two passes.
    EXPECT_EQ(updates_.CheckCount(), 1);
    std::vector<size_t> froms;
    for (const auto& [file, from] : updates_.Downloads())
        if (file == "data.bin")
            froms.push_back(from);
    EXPECT_EQ(froms, (std::vector<size_t>{0, 250000, 500000}));
    // Nothing reaches the program folder while the run goes on.
    EXPECT_FALSE(plat::FileExists(program_ + "readme.txt"));

    g.Close = 1;
    // Dropping the host ends the run, and the staged files are installed then.
    host_.reset();
    EXPECT_EQ(ReadFile(program_ + "readme.txt"), "0123456789");
    EXPECT_EQ(ReadFile(program_ + "share/extra/data.bin"), data);
}

} // namespace
} // namespace online_test
