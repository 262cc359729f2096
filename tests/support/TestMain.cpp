// Shared main() of every test executable: a QApplication on the offscreen
// platform, so widget tests run without a display.
#include "platform/Recordset.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Faults a test armed at the file layer end with it.
class FileFaultsReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { Platform::Database::FailFileCallAfter(0); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TARVEL_UNATTENDED", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FileFaultsReset);
    return RUN_ALL_TESTS();
}
