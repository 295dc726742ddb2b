// The frame's commands on external files: the list and the archive next to
// the project, read back with the zip reader.

#include "app/appids.h"
#include "app/framefixture.h"
#include "common/externalsproject.h"
#include "document/storeaccess.h"
#include "panes/externalfilesdlg.h"
#include "ui/questiondlg.h"
#include "visual/modelerdlg.h"
#include "app/treecontroller.h"
#include "common/filesizelimit.h"
#include "foundation/ids.h"

#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTreeWidget>

#include <unzip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

/// What a name is: the file's inode and bytes, or a link's own inode and
/// where it leads.
QString EntryOf(const QString& path)
{
    struct stat entry {};
    // lstat describes the directory entry itself, so a link that leads to a file not there yet
    // still gets a description. An empty string means that nothing has this name.
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return {};
    const QString what = S_ISLNK(entry.st_mode) ? QStringLiteral("-> ") + QFile::symLinkTarget(path)
                                                : QString::fromLatin1(testutil::ReadFile(path).toHex());
    // The inode comes first, before the first space, so a caller can cut it off with section(). A
    // file replaced by another with the same bytes still compares unequal, which a comparison of
    // contents alone would miss.
    return QStringLiteral("%1 %2").arg(qulonglong(entry.st_ino)).arg(what);
}

/// Every entry of an archive: name and bytes, in archive order.
QList<QPair<QString, QByteArray>> ReadZip(const QString& path)
{
    // An archive that cannot be opened gives the same empty list as one without entries, so
    // callers that need entries check the count or the names.
    QList<QPair<QString, QByteArray>> entries;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return entries;
    // The loop ends at the first result other than UNZ_OK, which is also how minizip reports the
    // end of the list.
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[512] = {};
        // The buffer is passed one byte short: minizip adds no terminator when a name fills the
        // space it was given, and the zero left at the end by the initializer keeps the string
        // closed.
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        // The length is the one the entry's header states. An entry that cannot be opened stays in
        // the list with zero bytes as its data, so it shows up in a comparison instead of
        // vanishing.
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
            unzCloseCurrentFile(zip);
        }
        entries.append({QString::fromUtf8(name), data});
    }
    unzClose(zip);
    return entries;
}

class ExternalsCommands : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The externals folder is a global option that the tests point into their own temporary
        // directory. The value from before is kept here and put back in TearDown, so that it does
        // not leak into later tests of the same process.
        m_savedFolder = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
        path = dir.file(QStringLiteral("Study.kv4"));
        archive = path + QStringLiteral(".zip");
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, m_savedFolder);
    }
    /// The project made and opened through the menu; with files, the
    /// external files of the shared fixture.
    void Open(bool withFiles)
    {
        // A separate document object builds the project. It must close the database before the
        // frame opens the same file through the menu, so the frame reads what was stored and
        // shares nothing with the maker in memory.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        if (withFiles) {
            files = testutil::BuildExternalsProject(StoreAccess::Writable(maker), dir.file(QStringLiteral("files")), dir.path());
        } else {
            // The one link leads to a web address. The commands do not count that as an external
            // file, so this project has a reference and still nothing to list or archive.
            doctest::AddRow(StoreAccess::Writable(maker), ObjectKind::Links,
                            {{LinkField::Document, 1}, {LinkField::LinkID, -1},
                             {LinkField::Text, QByteArray("https://example.org")}});
        }
        maker.CloseDatabase();
        // Set after the files exist, because their folder is known only then, and before the frame
        // is shown and the project opened.
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder,
                                  withFiles ? files.externals : dir.file(QStringLiteral("externals")));
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        // Messages from opening are dropped, so that a test which looks at the first text sees
        // what its own command said. They are printed above if opening failed.
        messages.texts.clear();
    }

    /// The project made and opened through the menu, with one link to the
    /// file.
    void OpenReferring(const QString& file)
    {
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        // The path is stored as UTF-16 bytes in the link's text. The externals folder set below is
        // not where the callers' file lies, so the file has to be found by its own path.
        doctest::AddRow(StoreAccess::Writable(maker), ObjectKind::Links,
                        {{LinkField::Document, 1}, {LinkField::LinkID, -1}, {LinkField::Text, testutil::Utf16Bytes(file)}});
        maker.CloseDatabase();
        g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, dir.file(QStringLiteral("externals")));
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
    }
    QString ReplaceQuestion() const
    {
        // The question names the bare file name, Study.kv4.zip, and not the whole path. Tests
        // compare against the loaded text, so a change of its wording does not break them.
        return LoadString(FoundationText::ReplaceExistingFile).arg(QFileInfo(archive).fileName());
    }

    /// The columns of the external-files list the menu command shows.
    struct Listed {
        // The three lists run in parallel: the same index in each is the same row of the dialog.
        QStringList names;
        QStringList sizes;
        QStringList states;
    };
    Listed ShowExternalsList()
    {
        Listed listed;
        // The handler has to be in place before the click below, because the command shows its
        // dialog while the click is still being handled. It fills the local result by reference,
        // which relies on the click returning only after the dialog has closed.
        frametest::WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<ExternalFilesDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            QTreeWidget* list = dialog->List();
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                listed.names.append(list->topLevelItem(row)->text(ExternalFilesDlg::NameColumn));
                listed.sizes.append(list->topLevelItem(row)->text(ExternalFilesDlg::SizeColumn));
                listed.states.append(list->topLevelItem(row)->text(ExternalFilesDlg::StatusColumn));
            }
            // Closing the dialog lets the menu command, and with it the click, come to an end.
            dialog->reject();
        });
        frametest::ClickMenuCommand(*frame, 0, CommandId::ShowExternals);
        return listed;
    }

    QString path;
    QString archive;
    // Filled by Open(true) alone; after the other ways of opening it holds no paths.
    testutil::ExternalsProject files;

private:
    QString m_savedFolder;
};

}  // namespace

TEST_F(ExternalsCommands, TheListShowsEveryFileReferenceWithItsState)
{
    Open(true);
    const auto [names, sizes, states] = ShowExternalsList();
    const QString found = QStringLiteral("Found");
    const QString inFolder = QStringLiteral("Found in the externals or project folder");
    // The order of the rows is also the order of the archive's entries in the next test. Two
    // different files are called same.txt, and both are listed.
    EXPECT_EQ(names, (QStringList{"scan.pdf", "notes.txt", "interview.mp3", "report.pdf", "gone.wav", "same.txt",
                                  "same.txt", "exact.bin", "over.bin"}));
    // Two decimals of 1024 bytes: the first same.txt has 5 bytes, 5/1024 = 0.0049, shown as 0.00
    // KB; the second has 6, 6/1024 = 0.0059, shown as 0.01 KB. Exactly 1048576 bytes still count
    // as 1024.00 KB, and the file above that limit is shown in MB. A missing file has an empty
    // size.
    EXPECT_EQ(sizes, (QStringList{"2.00 KB", "0.00 KB", "0.01 KB", "0.01 KB", "", "0.00 KB", "0.01 KB",
                                  "1024.00 KB", "1.00 MB"}));
    EXPECT_EQ(states, (QStringList{inFolder, inFolder, found, inFolder, QStringLiteral("Not found"), found, found,
                                   found, found}));
}

TEST_F(ExternalsCommands, TheArchiveHoldsEveryFoundFileOnceUnderAUniqueName)
{
    Open(true);
    // Found but no file that can be read: named in the report, not archived.
    ASSERT_TRUE(QFile::remove(files.overMiB));
    // A FIFO exists under the name, so the search for the file succeeds, but it is no regular
    // file. Opening one plainly for reading waits for a writer, and there is none here: an
    // archiver that did so would hang this test.
    ASSERT_EQ(mkfifo(QFile::encodeName(files.overMiB).constData(), 0600), 0);
    // The answer is queued before the click, since the report is asked while the command runs.
    messages.AddAnswers({MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);

    ASSERT_EQ(messages.questions.size(), 1);
    const QuestionPrompt& report = messages.questions[0];
    EXPECT_EQ(report.caption, QStringLiteral("Archive external files"));
    EXPECT_EQ(report.firstButton, QLatin1String(kQuestionHelpButton));
    EXPECT_TRUE(report.secondButton.isEmpty());
    EXPECT_EQ(report.thirdButton, QStringLiteral("OK"));
    EXPECT_TRUE(report.message.startsWith(QStringLiteral("\nThe external files were archived in:\n\n") + archive))
        << report.message.toStdString();
    // Matching the heading together with the end of the message proves that this path is the one
    // name in its list.
    EXPECT_TRUE(report.message.endsWith(QStringLiteral("could not be added to the archive:\n") + files.overMiB))
        << report.message.toStdString();
    // The file the project refers to that is nowhere is named too.
    EXPECT_TRUE(report.message.contains(
        QStringLiteral("\n\nThese files the project refers to were not found and are not in the archive:\n/nowhere/gone.wav\n\n")))
        << report.message.toStdString();

    // The archive is read back with minizip instead of trusting the report, so names, order and
    // bytes are checked independently.
    const QList<QPair<QString, QByteArray>> entries = ReadZip(archive);
    QStringList names;
    for (const auto& entry : entries)
        names.append(entry.first);
    // Nine rows of the list less gone.wav, which is missing, and over.bin, now a FIFO, leave seven
    // entries. The second same.txt gets its number before the extension, so the file type
    // survives.
    EXPECT_EQ(names, (QStringList{"scan.pdf", "notes.txt", "interview.mp3", "report.pdf", "same.txt",
                                  "same(01).txt", "exact.bin"}));
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(entries.size(), 7);
    // The two contents show which file was renamed: the first in list order keeps the plain name,
    // and the second one's bytes are under same(01).txt.
    EXPECT_EQ(entries[4].second, QByteArray("first"));
    EXPECT_EQ(entries[5].second, QByteArray("second"));
    EXPECT_EQ(entries[6].second, QByteArray(1048576, 'e'));
    // Nothing but the archive was left beside the project.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Study.kv4.zip*")}, QDir::Files),
              QStringList{QStringLiteral("Study.kv4.zip")});
}

TEST_F(ExternalsCommands, AProjectWithoutExternalFilesWritesNoArchiveAndSaysSo)
{
    Open(false);
    messages.AddAnswers({MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    ASSERT_EQ(messages.questions.size(), 1);
    // The whole message is compared, so nothing may be added to it. This wording differs from the
    // one for a project whose files are all missing, tested next.
    EXPECT_EQ(messages.questions[0].message,
              QStringLiteral("\nThis project refers to no external files: no archive was written."));
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ExternalsCommands, AProjectWhoseFilesAreAllMissingWritesNoArchiveAndNamesThem)
{
    CKorDoc maker;
    ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
    TopicDatabase& store = StoreAccess::Writable(maker);
    const qint32 group = doctest::AddRow(store, ObjectKind::DocumentGroups, {{GroupField::Name, QStringLiteral("G")}});
    // The same missing path stands in two fields of the document, and a web address in a third.
    // The report below names the path once and the address not at all.
    doctest::AddRow(store, ObjectKind::Documents,
                    {{DocumentField::GroupID, group},
                     {DocumentField::Name, QStringLiteral("Talk")},
                     {DocumentField::Text, doctest::RtfOf({QStringLiteral("Text.")})},
                     {DocumentField::MediaFile, QStringLiteral("/nowhere/talk.mp3")},
                     {DocumentField::ExtLink1, QStringLiteral("/nowhere/talk.mp3")},
                     {DocumentField::ExtLink2, QStringLiteral("https://example.org")}});
    doctest::AddRow(store, ObjectKind::Links,
                    {{LinkField::Document, 1}, {LinkField::LinkID, -1},
                     {LinkField::Text, testutil::Utf16Bytes(QStringLiteral("/gone/map.kml"))}});
    maker.CloseDatabase();
    g_qdaOptions.SetValueText(QdaOption::ExternalsFolder, dir.file(QStringLiteral("externals")));
    ShowFrame();
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();

    messages.AddAnswers({MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    ASSERT_EQ(messages.questions.size(), 1);
    // The document's file comes before the link's, and the equality covers the whole text, so a
    // repeated path or a listed web address would fail here.
    EXPECT_EQ(messages.questions[0].message,
              QStringLiteral("\nNo archive was written: none of the files the project refers to was found:\n\n"
                             "/nowhere/talk.mp3\n/gone/map.kml"));
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ExternalsCommands, TheCommandsWaitForAProject)
{
    ShowFrame();
    for (int id : {CommandId::ShowExternals, CommandId::ArchiveExternals}) {
        CCmdUI ui;
        ui.id = id;
        // The return value says that the frame dealt with the command, not that the command can be
        // used; that is in ui.enabled.
        EXPECT_TRUE(frame->OnUpdateCommand(ui));
        EXPECT_FALSE(ui.enabled) << id;
    }
}

TEST_F(ExternalsCommands, TheModelsPicturesAndLinkedFilesAreListedAndArchived)
{
    Open(false);
    testutil::MakeFile(dir.file(QStringLiteral("externals/map.png")), "picture");
    // This file lies outside the externals folder, so it is found by its own path, while the
    // picture above is found by its name in that folder. The expected states below tell the two
    // apart.
    const QString plan = testutil::MakeFile(dir.file(QStringLiteral("notes/plan.txt")), "plan");
    frametest::ClickMenuCommand(*frame, frametest::kWindowMenu, FrameModelerCommand::Open);
    QPointer<CModelerDlg> window = frame->Trees().ModelEditor();
    ASSERT_TRUE(window);
    // The shown model's objects, not yet written into the project.
    auto& objects = window->Canvas()->Core().Objects();
    // A result of 0 means that no object was added. The new object is the last of the list, which
    // is why back() is filled in after each call.
    ASSERT_NE(window->AddFreeObject(2), 0);
    // Pictures keep the path they were chosen from; the copy is in the
    // externals folder.
    objects.back().PictureFile = QStringLiteral("C:\\Pictures\\map.png");
    objects.back().LinkedFile = plan;
    ASSERT_NE(window->AddFreeObject(1), 0);
    objects.back().GeoLinkFile = QStringLiteral("/nowhere/place.kml");
    objects.back().LinkedFile = QStringLiteral("https://example.org/model");

    // Asked while the model window is still open: the list has to take in the objects on the
    // canvas, which the project does not hold yet.
    const Listed listed = ShowExternalsList();
    // Four paths were set and three are listed, since the web address is left out. The picture's
    // Windows path is reduced to map.png, also on a system where the backslash is no separator.
    EXPECT_EQ(listed.names, (QStringList{"map.png", "plan.txt", "place.kml"}));
    EXPECT_EQ(listed.states, (QStringList{QStringLiteral("Found in the externals or project folder"),
                                   QStringLiteral("Found"), QStringLiteral("Not found")}));

    // Closed, the window has written the model into the project, which
    // the archive reads.
    window->close();
    // Qt keeps deferred deletions back from an ordinary processEvents() call at this level, so
    // they are sent explicitly. Without this the window could still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frame->Trees().ModelEditor());
    messages.AddAnswers({MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    QStringList archived;
    for (const auto& entry : ReadZip(archive))
        archived.append(entry.first);
    EXPECT_EQ(archived, (QStringList{"map.png", "plan.txt"}));
    ASSERT_EQ(messages.questions.size(), 1);
    EXPECT_TRUE(messages.questions[0].message.contains(QStringLiteral("/nowhere/place.kml")))
        << messages.questions[0].message.toStdString();
}

// The archive said "The external files were archived in" whatever came of
// it: on a full disk nothing was written and the old archive stayed, and a
// name the guard refused wrote nothing either. It says that no archive was
// written, and why, and still names the file it did not add; the old
// archive, or the link in its place, stays as it was.
TEST_F(ExternalsCommands, AnArchiveNotWrittenSaysSoWithTheCause)
{
    // A file that does not shrink in the archive, larger than any file may
    // grow on the full disk below.
    QByteArray noise(1800 * 1024, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. The size, 1843200 bytes, is a multiple of
    // 4, so the 460800 numbers overwrite the whole uninitialized buffer. Random bytes hardly
    // compress, so the archive must outgrow the 256 KB of the first case.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QString big = testutil::MakeFile(dir.file(QStringLiteral("files/big.bin")), noise);
    OpenReferring(big);
    const struct {
        const char* name;
        qint64 room;       ///< bytes a file may take
        const char* link;  ///< where the archive's name leads; else an old archive there
        QString cause;
    } cases[] = {
        {"a full disk", 256 * 1024, nullptr, QString::fromLocal8Bit(std::strerror(EFBIG))},
        {"a name that leads to the project's journal", qint64(1) << 40, "Study.kv4-journal",
         QStringLiteral("The name Study.kv4-journal belongs to Study.kv4: its log, index or rollback journal goes there, "
                        "and a file written there would be taken for it or deleted with it. Nothing was changed. "
                        "Choose another name.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, because symlink() fails when the name exists. On a
        // link this removes the link and not its target.
        QFile::remove(archive);
        if (c.link) {
            // The target is relative and so is resolved from the archive's folder: it means the
            // journal name beside the project. No such file exists, and the last check of the loop
            // makes sure that none was created through the link.
            ASSERT_EQ(::symlink(c.link, QFile::encodeName(archive).constData()), 0);
        } else {
            ASSERT_TRUE(testutil::WriteFile(archive, "old archive!"));
        }
        const QString before = EntryOf(archive);
        const QString told =
            QStringLiteral("\nNo archive was written: %1 could not be written (%2). An existing file of that name was "
                           "left as it was.")
                .arg(archive, c.cause);
        // Writing beyond the limit fails with EFBIG, the cause the first case expects. The second
        // case allows 2^40 bytes, so there the limit plays no part and the refusal must come from
        // the name.
        const std::optional<bool> right = testutil::RunWithFileSizeLimit(c.room, [&] {
            messages.texts.clear();
            messages.questions.clear();
            // Yes agrees to replace the entry, Cancel closes the report. The question is expected
            // for the link too, although it leads to no file.
            messages.AddAnswers({MessageAnswer::Yes, MessageAnswer::Cancel});
            frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
            const QString report = messages.questions.isEmpty() ? QString() : messages.questions.last().message;
            // value(0) gives an empty string when there were no messages, so a command that stayed
            // silent makes the check false instead of reading past the end.
            const bool said = messages.texts.value(0) == ReplaceQuestion() && messages.questions.size() == 1 &&
                              report.startsWith(told) &&
                              report.endsWith(QStringLiteral("could not be added to the archive:\n") + big);
            if (!said)
                std::fprintf(stderr, "%s\n", qPrintable(messages.texts.join(QStringLiteral("\n----\n"))));
            return said;
        });
        // An optional without a value fails this comparison just as false does.
        EXPECT_EQ(right, std::optional<bool>(true));
        EXPECT_EQ(EntryOf(archive), before);
        // QDir leaves out links that lead nowhere unless System is asked for, so without it the
        // second case would find an empty list. The pattern also catches a temporary file left
        // beside the archive.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Study.kv4.zip*")}, QDir::Files | QDir::System),
                  QStringList{QStringLiteral("Study.kv4.zip")});
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    }
}

// The archive replaced a zip of the user's beside the project without a
// question: the name a file manager gives a compressed copy of the
// project. It asks first, naming the file: No keeps it, Yes replaces it.
// The archive it wrote itself, unchanged since, it replaces unasked.
TEST_F(ExternalsCommands, AFileOfTheArchivesNameIsReplacedOnlyWhenTheUserAgrees)
{
    Open(true);
    ASSERT_TRUE(testutil::WriteFile(archive, "a compressed copy of the user"));
    const QString before = EntryOf(archive);

    // A single answer is enough: after No the command ends without a report.
    messages.AddAnswers({MessageAnswer::No});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    EXPECT_EQ(messages.texts, QStringList{ReplaceQuestion()});
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_EQ(EntryOf(archive), before);

    messages.texts.clear();
    messages.AddAnswers({MessageAnswer::Yes, MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    EXPECT_EQ(messages.texts.value(0), ReplaceQuestion());
    ASSERT_EQ(messages.questions.size(), 1);
    EXPECT_TRUE(messages.questions[0].message.startsWith(QStringLiteral("\nThe external files were archived in:\n\n") + archive));
    // Nine rows less gone.wav. Here over.bin is still an ordinary file, so there is one entry more
    // than in the test with the FIFO.
    EXPECT_EQ(ReadZip(archive).size(), 8);

    messages.texts.clear();
    messages.questions.clear();
    const QString own = EntryOf(archive);
    // No Yes is queued this time, since the replace question must not come.
    messages.AddAnswers({MessageAnswer::Cancel});
    frametest::ClickMenuCommand(*frame, 0, CommandId::ArchiveExternals);
    EXPECT_EQ(messages.questions.size(), 1);
    EXPECT_FALSE(messages.texts.contains(ReplaceQuestion()));
    // Only the inodes are compared: the new archive may hold the same bytes as the old one, but
    // another inode proves that a new file took its place.
    EXPECT_NE(EntryOf(archive).section(u' ', 0, 0), own.section(u' ', 0, 0));
}
