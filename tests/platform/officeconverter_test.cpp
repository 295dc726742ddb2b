// LibreOffice ends with 0 even when it could not convert: the converter
// judges by the file it expects, and says why there is none.
#include "platform/office/officeconverter.h"

#include "common/fakeoffice.h"
#include "common/testutil.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(OfficeConverter, AFileLibreOfficeCannotLoadIsAFailure)
{
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    testutil::TempDir dir;
    const QString source = dir.file(QStringLiteral("damaged.xlsx"));
    ASSERT_TRUE(testutil::WriteFile(source, QByteArray("PK\x03\x04 not a workbook")));
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    QString made = QStringLiteral("stale");
    QString error;
    EXPECT_EQ(ConvertWithOffice(source, QStringLiteral("xls:MS Excel 97"), out, made, error),
              OfficeConvertResult::Failed);
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(error.contains(source)) << error.toStdString();
    EXPECT_TRUE(QDir(out).isEmpty());
}

TEST(OfficeConverter, WithoutLibreOfficeNothingRuns)
{
    const QByteArray saved = qgetenv("PATH");
    testutil::TempDir empty;
    qputenv("PATH", empty.path().toUtf8());
    QString made;
    QString error;
    const OfficeConvertResult result =
        ConvertWithOffice(empty.file(QStringLiteral("a.xlsx")), QStringLiteral("xls:MS Excel 97"), empty.path(), made, error);
    qputenv("PATH", saved);
    EXPECT_EQ(result, OfficeConvertResult::NotInstalled);
    EXPECT_TRUE(error.contains(QStringLiteral("LibreOffice"))) << error.toStdString();
}

// The caller's window keeps painting while LibreOffice works, a stop ends
// the launcher and what it started, and a source it cannot load is named.
TEST(OfficeConverter, TheCallerRunsWhileItWorksAndMayStopItWhole)
{
    struct Case {
        const char* name;
        bool stop;
        OfficeConvertResult result;
    };
    const Case cases[] = {
        {"waited for", false, OfficeConvertResult::Converted},
        {"stopped", true, OfficeConvertResult::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::FakeOffice office;
        testutil::TempDir dir;
        const QString good = dir.file(QStringLiteral("Brief.docx"));
        const QString refused = dir.file(QStringLiteral("renamed.docx"));
        ASSERT_TRUE(testutil::WriteFile(good, "PK word"));
        ASSERT_TRUE(testutil::WriteFile(refused, "refuse: a text file"));
        int calls = 0;
        int lastMade = -1;
        const OfficeProgress progress = [&](int made) {
            ++calls;
            lastMade = made;
            if (!office.Started())
                return true;
            if (c.stop)
                return false;
            office.Release();
            return true;
        };
        QStringList made;
        QString error;
        EXPECT_EQ(ConvertManyWithOffice({good, refused}, QStringLiteral("rtf"), dir.path(), made, error, 600000, progress),
                  c.result);
        EXPECT_GT(calls, 0);
        ASSERT_EQ(made.size(), 2);
        EXPECT_TRUE(made[1].isEmpty());
        if (c.stop) {
            EXPECT_TRUE(made[0].isEmpty());
            EXPECT_TRUE(testutil::FakeOffice::Ended(office.LauncherId()));
            EXPECT_TRUE(testutil::FakeOffice::Ended(office.ChildId()));
        } else {
            EXPECT_EQ(made[0], dir.file(QStringLiteral("Brief.rtf")));
            EXPECT_TRUE(error.contains(refused)) << error.toStdString();
            EXPECT_FALSE(error.contains(good)) << error.toStdString();
            EXPECT_LE(lastMade, 1);
        }
    }
}

// LibreOffice draws its graphics self-test on the first start of a version
// in a profile, seconds each time, and a headless run never records that
// it started: the profile each conversion gets says so beforehand.
TEST(OfficeConverter, EachProfileIsMarkedAsStartedByThisVersion)
{
    testutil::FakeOffice office;
    testutil::TempDir dir;
    const QString source = dir.file(QStringLiteral("Brief.docx"));
    ASSERT_TRUE(testutil::WriteFile(source, "PK word"));
    office.Release();
    QString made;
    QString error;
    ASSERT_EQ(ConvertWithOffice(source, QStringLiteral("rtf"), dir.path(), made, error), OfficeConvertResult::Converted)
        << error.toStdString();
    const QByteArray settings = office.ProfileSettings();
    EXPECT_TRUE(settings.contains("oor:path=\"/org.openoffice.Setup/Product\"")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("<prop oor:name=\"ooSetupLastVersion\"")) << settings.toStdString();
}
