/*
 * Checks that PrivateTempFolder gives a directory directly under the temporary path, closed to
 * group and others, and gives the same one until it is removed.
 */
#include "foundation/privatetempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(PrivateTempFolder, ThePrivateTemporaryFolderIsTheUsersAlone)
{
    const QString folder = PrivateTempFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.absoluteDir(), QDir(QDir::tempPath()));
    // Qt may report the current user's rights beside the owner's, so those bits are masked out.
    EXPECT_EQ(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(PrivateTempFolder(), folder);
    // Removed behind the program's back: made anew, under another name.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QString again = PrivateTempFolder();
    EXPECT_TRUE(QFileInfo(again).isDir());
    EXPECT_NE(again, folder);
}
