// The main of every test program: a QApplication on the offscreen platform, then GoogleTest.

#include "TestKb.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// The run of a test program on PostgreSQL with no server to run on: nothing of it runs, and
// CTest is told that it was skipped, not that it passed.
class PostgresRun : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString reason = testing_kb::postgresUnavailable();
        if (reason.isEmpty())
            return;
        std::cout << "[  SKIPPED ] on PostgreSQL: " << reason.toStdString() << std::endl;
        GTEST_SKIP() << reason.toStdString();
    }
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --zelmora-engine=postgresql runs the knowledge-base tests on the server of ZELMORA_TEST_PG.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--zelmora-engine=postgresql") == 0)
            qputenv("ZELMORA_TEST_ENGINE", "postgresql");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    ::testing::InitGoogleTest(&argc, argv);
    if (testing_kb::onPostgres())
        ::testing::AddGlobalTestEnvironment(new PostgresRun);
    return RUN_ALL_TESTS();
}
