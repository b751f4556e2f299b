// A private instance with its broker, the simulated sensor and the sample database.
#include "tests/tessel/regctl/regctl_fixture.h"

#include "plinth/plinth.h"
#include "tessel/regcontrol/reg_db_folders.h"
#include "tests/support/qt_app.h"

namespace zt::test {

// The application's message box would replace the recorder: it comes first.
RegCtlTest::QtFirst::QtFirst()
{
    qtApp();
}

RegCtlTest::RegCtlTest() : appFolder(tessel::RegControlAppFolder()), dbFolder(tessel::RegDBFolder(appFolder))
{
    tessel::SeedSampleDatabases(dbFolder);
    InitRBUSDriverMaster(MasterInitCode);
}

int RegCtlTest::reg(int r)
{
    return ReadRBUS(kSensor + 1, r);
}

void RegCtlTest::setReg(int r, int value)
{
    WriteRBUS(kSensor, r, value);
}

}  // namespace zt::test
