// A full disk under the writers a user meets it in: the list export (as a
// workbook and as text), the merge of another project and the print into a
// file. Each tells why it failed, leaves no half-written file and keeps the
// file it would replace.

#include "app/appids.h"
#include "app/listwindows.h"
#include "common/documentowner.h"
#include "common/filesizelimit.h"
#include "common/printcapture.h"
#include "document/docfixture.h"
#include "exchange/projectmerge.h"
#include "foundation/programpaths.h"
#include "panes/objectlistwindow.h"
#include "ui/printengine.h"
#include "visual/modelreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Whether a message names a full disk: the system's words for it (the
/// child's files may not grow, as on a full disk) or the database's (a
/// file that may not grow is an I/O error to it, a full disk "full").
bool NamesAFullDisk(const QString& text)
{
    for (const int cause : {EFBIG, ENOSPC})
        if (text.contains(QString::fromLocal8Bit(std::strerror(cause))))
            return true;
    return text.contains(QStringLiteral("disk is full")) || text.contains(QStringLiteral("disk I/O error"));
}

class FullDiskTest : public doctest::DocTest {
protected:
    FullDiskTest() : listOwner(doc), windows(&frameWidget, &doc) {}

    void SetUp() override
    {
        DocTest::SetUp();
        m_savedProfile = g_program.ProfilePath;
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        ObjectListCtrl::SetOpenExportedFiles(false);
        merge.SetModelReferenceMapper(&RemapModelReferences);
        doc.SetMergeService(&merge);
        windows.SetOwner(&listOwner);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    }
    void TearDown() override
    {
        windows.CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        doc.SetMergeService(nullptr);
        ObjectListCtrl::SetOpenExportedFiles(true);
        g_program.ProfilePath = m_savedProfile;
        DocTest::TearDown();
    }

    /// Another project with a group of documents.
    QString MakeOtherProject()
    {
        const QString other = dir.file(QStringLiteral("Other.kv4"));
        CKorDoc maker;
        EXPECT_NE(maker.CreateProjectFile(other, QStringLiteral("MAIN")), nullptr);
        EXPECT_TRUE(maker.OpenProject(maker.OpenProjectFile(other, QStringLiteral("MAIN")), false));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("Field notes"));
        for (int n = 1; n <= 20; ++n)
            EXPECT_TRUE(maker.NewDocument(group, QStringLiteral("Note %1").arg(n),
                                          doctest::RtfOf({QStringLiteral("At the market, day %1. ").arg(n).repeated(40)}),
                                          {}));
        maker.CloseDatabase();
        return other;
    }

    QWidget frameWidget;
    testutil::DocumentOwner listOwner;
    CListWindows windows;
    ProjectMerge merge;

private:
    QString m_savedProfile;
};

}  // namespace

TEST_F(FullDiskTest, EachWriterNamesTheCauseAndKeepsTheFileItWouldReplace)
{
    NewProject();
    for (int n = 1; n <= 40; ++n)
        AddCode(QStringLiteral("Code number %1 with a longer name").arg(n));
    const QString other = MakeOtherProject();
    testutil::PrintCapture capture(dir.file(QStringLiteral("out")));
    std::unique_ptr<MergeSource> opened;
    // The list of codes: opened, and exported to a file as one of its kinds.
    const auto openCodes = [&] {
        return windows.OnCommand(ListWindowCommand::CodesList) && windows.Window(CListWindows::Codes);
    };
    const auto exportCodes = [&](const QString& file, ObjectListCtrl::ExportKind kind) {
        return [&, file, kind] {
            return !windows.Window(CListWindows::Codes)
                        ->List1()
                        ->Export(file, QStringLiteral("Codes"), kind, true, false);
        };
    };

    const struct Route {
        const char* name;
        QString target;       ///< the file the route writes or replaces
        qint64 room;          ///< bytes a file may take in the child
        std::function<bool()> prepare;
        std::function<bool()> run;
    } routes[] = {
        {"list export", dir.file(QStringLiteral("out/codes.xlsx")), 2048, openCodes,
         exportCodes(dir.file(QStringLiteral("out/codes.xlsx")), ObjectListCtrl::ExportWorkbook)},
        {"list export as text", dir.file(QStringLiteral("out/codes.txt")), 2048, openCodes,
         exportCodes(dir.file(QStringLiteral("out/codes.txt")), ObjectListCtrl::ExportText)},
        {"merge", path, 4096,
         [&] {
             opened = doc.OpenMergeSource(other);
             return opened != nullptr;
         },
         [&] { return !doc.MergeProject(*opened, false); }},
        {"print", dir.file(QStringLiteral("out/print-1.pdf")), 8192, [] { return true; },
         [&] {
             CPrintEngine engine(QStringLiteral("Report"), QStringLiteral("today"));
             QTextCursor cursor(engine.RichEdit().GetDocument());
             for (int n = 1; n <= 600; ++n)
                 cursor.insertText(QStringLiteral("Line %1 of a long report.\n").arg(n));
             return !engine.Print();
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const QString folder = QFileInfo(route.target).path();
        const QString name = QFileInfo(route.target).fileName();
        if (!QFileInfo::exists(route.target)) {
            ASSERT_TRUE(WriteBytes(route.target, QByteArray("the file as it was\n")));
        }
        const QByteArray before = BytesOf(route.target);
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

        const std::optional<bool> told = testutil::RunWithFileSizeLimit(route.room, route.prepare, [&] {
            messages.texts.clear();
            const bool ran = route.run();
            // The child ends without unwinding: the merge source's private
            // folder goes here or stays behind.
            opened.reset();
            if (!ran)
                return false;
            const bool named = messages.texts.size() == 1 && NamesAFullDisk(messages.texts.first());
            if (!named)
                std::fprintf(stderr, "%s: %s\n", route.name, qPrintable(messages.texts.join(u'\n')));
            frame.ExitCommand();
            return named;
        });
        EXPECT_EQ(told, std::optional<bool>(true)) << "one message naming the full disk";
        EXPECT_EQ(BytesOf(route.target), before) << name.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), filesBefore) << "a file left beside " << name.toStdString();
    }
}
