/*
 * Runs saves under a file size limit that stands in for a full disk, and checks that the target is
 * either replaced whole or keeps its old bytes. Each limited run gets a callable that does the
 * save and returns a verdict; the file and its directory are then read outside the limit. The last
 * test also requires the error text to carry the system's own reason.
 */
#include "platform/files/completesavefile.h"

#include "common/filesizelimit.h"
#include "common/testutil.h"
#include "foundation/filehelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// The sizes tried derive from this: 4096 bytes must still be written, 4097 must fail.
constexpr qint64 kLimit = 4096;  // bytes a file may hold in the limited child

// The marker text keeps a file that is gone from comparing equal to an empty one.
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
    // 4097, 8192 and 81920 bytes: from one byte too many to far more than the limit.
    for (const qint64 size : {kLimit + 1, 2 * kLimit, 20 * kLimit}) {
        // Written anew for each size, so that a file spoiled in one round can't affect the next.
        ASSERT_TRUE(testutil::WriteFile(path, old));
        const QByteArray bytes(size, 'x');
        EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit, [&] { return SaveWholeFile(path, bytes); }), false)
            << size;
        // Written in small pieces, as a text stream does, without checking each.
        EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit,
                                                 [&] {
                                                     CompleteSaveFile file(path);
                                                     // False is the expected result, so a failed open
                                                     // returns true and can't pass for a refused save.
                                                     if (!file.open(QIODevice::WriteOnly))
                                                         return true;
                                                     // For 4097 bytes this makes 41 writes, the last of
                                                     // 97 bytes. Their results are dropped, so
                                                     // CommitComplete alone has to report the loss.
                                                     for (qint64 i = 0; i < size; i += 100)
                                                         file.write(bytes.constData(), qMin<qint64>(100, size - i));
                                                     return file.CommitComplete();
                                                 }),
                  false)
            << size;
        EXPECT_EQ(ReadAll(path), old) << size;
        // QSaveFile writes to a temporary file beside the target; one left behind would show up
        // here.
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
    // Five bytes over 4096: no tail of the longer file may remain.
    EXPECT_TRUE(SaveWholeFile(path, "short"));
    EXPECT_EQ(ReadAll(path), "short");

    QString error;
    // The directory "none" doesn't exist, so the save fails without any size limit.
    EXPECT_FALSE(SaveWholeFile(dir.file(QStringLiteral("none/out.txt")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// On a full disk a write is taken in part and sets no error, so the file
// said "Unknown error"; every way a writer meets the disk names the
// system's reason, and the old file stays.
TEST(CompleteSaveFile, AFullDiskIsNamedInTheSystemsWordsOnEveryRoute)
{
    testutil::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.bin"));
    const QString source = dir.file(QStringLiteral("source.bin"));
    const QByteArray old("old contents\r\n");
    const QByteArray bytes(20 * kLimit, 'z');
    // Written before the limit applies, so in the copy route only the copy can hit it.
    ASSERT_TRUE(testutil::WriteFile(source, bytes));
    // Passing a file size limit gives EFBIG, where a full disk gives ENOSPC. Asking strerror
    // avoids fixing the wording.
    const QString cause = QString::fromLocal8Bit(std::strerror(EFBIG));
    const struct Route {
        const char* name;
        std::function<QString()> run;   ///< the reason told; empty when written
    } routes[] = {
        {"one write larger than the buffer",
         [&] {
             CompleteSaveFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return QStringLiteral("not opened");
             // Compared with the full size because a write taken in part returns a smaller
             // positive count, not -1.
             if (file.write(bytes) != bytes.size())
                 return file.errorString();
             return file.CommitComplete() ? QString() : file.errorString();
         }},
        {"small writes, then the commit",
         [&] {
             CompleteSaveFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return QStringLiteral("not opened");
             for (qint64 i = 0; i < bytes.size(); i += 100)
                 file.write(bytes.constData() + i, qMin<qint64>(100, bytes.size() - i));
             return file.CommitComplete() ? QString() : file.errorString();
         }},
        {"the whole file at once",
         [&] {
             QString error;
             return SaveWholeFile(path, bytes, &error) ? QString() : error;
         }},
        {"a finished file copied into place",
         [&] {
             QString error;
             return ReplaceFileByCopy(source, path, &error) ? QString() : error;
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(testutil::WriteFile(path, old));
        EXPECT_EQ(testutil::RunWithFileSizeLimit(kLimit,
                                                 [&] {
                                                     const QString told = route.run();
                                                     // A save that wrongly succeeds gives an empty text,
                                                     // which lacks the cause and so fails too.
                                                     if (!told.contains(cause))
                                                         std::fprintf(stderr, "%s: told \"%s\"\n", route.name,
                                                                      qPrintable(told));
                                                     return told.contains(cause);
                                                 }),
                  true);
        EXPECT_EQ(ReadAll(path), old);
        // The names are in sorted order, as entryList gives them; the copy must leave its source
        // in place.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("out.bin"), QStringLiteral("source.bin")}));
    }
}
