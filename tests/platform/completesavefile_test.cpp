#include "platform/files/completesavefile.h"

#include "common/filesizelimit.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kLimit = 4096;  // bytes a file may hold in the limited child

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// A write that fits the buffer is accepted whole and fails only at the flush:
// plain QSaveFile::commit() then renamed the cut file over the old one.
TEST(CompleteSaveFile, FullDiskKeepsTheOldFileWhateverTheWriteSize)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    const QByteArray old("old contents\r\n");
    for (const qint64 size : {kLimit + 1, 2 * kLimit, 20 * kLimit}) {
        ASSERT_TRUE(testutil::WriteFile(path, old));
        const QByteArray bytes(size, 'x');
        EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit, [&] { return SaveWholeFile(path, bytes); }), false)
            << size;
        // Written in small pieces, as a text stream does, without checking each.
        EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit,
                                                 [&] {
                                                     CompleteSaveFile file(path);
                                                     if (!file.open(QIODevice::WriteOnly))
                                                         return true;
                                                     for (qint64 i = 0; i < size; i += 100)
                                                         file.write(bytes.constData(), qMin<qint64>(100, size - i));
                                                     return file.CommitComplete();
                                                 }),
                  false)
            << size;
        EXPECT_EQ(ReadAll(path), old) << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")}) << size;
    }
}

TEST(CompleteSaveFile, WritesAFileThatFitsAndSaysWhyOtherwise)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    const QByteArray bytes(kLimit, 'y');
    EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit, [&] { return SaveWholeFile(path, bytes); }), true);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_TRUE(SaveWholeFile(path, "short"));
    EXPECT_EQ(ReadAll(path), "short");

    QString error;
    EXPECT_FALSE(SaveWholeFile(dir.file(QStringLiteral("none/out.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
