// The program's message box speaks the current language and gives the
// safe answer when closed without a choice.

#include "common/eventwait.h"
#include "common/testutil.h"
#include "foundation/stringstore.h"
#include "ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs `act` on the modal dialog of its kind once it is up.
template <typename Dialog, typename Act>
void WhenShown(Act act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

template <typename Act>
void WhenBoxShows(Act act)
{
    WhenShown<QMessageBox>(act);
}

QStringList ButtonTexts(const QMessageBox* box)
{
    QStringList texts;
    for (const QAbstractButton* button : box->buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

}  // namespace

TEST(MessageBox, GermanButtonsAndTheClickedAnswer)
{
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 0));
    CMessageBoxService service;
    QStringList shown;
    WhenBoxShows([&](QMessageBox* box) {
        shown = ButtonTexts(box);
        EXPECT_EQ(box->text(), QStringLiteral("Projekt schließen?"));
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(service.Ask(QStringLiteral("Projekt schließen?"), MessageButtons::YesNo, MessageKind::Question,
                          MessageAnswer::Yes),
              MessageAnswer::No);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));

    WhenBoxShows([&](QMessageBox* box) {
        shown = ButtonTexts(box);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(service.Ask(QStringLiteral("Weiter?"), MessageButtons::OkCancel, MessageKind::Warning,
                          MessageAnswer::Cancel),
              MessageAnswer::Cancel);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}));
    g_pStringStore->Close();
}

TEST(MessageBox, EscapeGivesTheSafeAnswer)
{
    ASSERT_TRUE(g_pStringStore->Open(testutil::StringTablePath(), 1));
    CMessageBoxService service;
    const struct {
        MessageButtons buttons;
        MessageAnswer expected;
    } cases[] = {
        {MessageButtons::YesNo, MessageAnswer::No},
        {MessageButtons::YesNoCancel, MessageAnswer::Cancel},
        {MessageButtons::Ok, MessageAnswer::Ok},
    };
    for (const auto& c : cases) {
        WhenBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        EXPECT_EQ(service.Ask(QStringLiteral("Delete?"), c.buttons, MessageKind::Question, MessageAnswer::Yes),
                  c.expected);
    }
    g_pStringStore->Close();
}

TEST(MessageBox, ASaveAsPromptReportsTheFilterChosenAndAddsNoSuffixOfItsOwn)
{
    testutil::TempDir dir;
    CMessageBoxService service;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.path = dir.path();
    prompt.filter = QStringLiteral("JPEG (*.jpg);;BMP (*.bmp);;SVG (*.svg)");
    const struct {
        int filter;        // 1 for the first entry, 0: the dialog is cancelled
        const char* name;
    } cases[] = {{2, "plain"}, {3, "drawing"}, {1, "photo"}, {0, "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            if (c.filter == 0) {
                dialog->reject();
                return;
            }
            dialog->selectNameFilter(dialog->nameFilters().value(c.filter - 1));
            dialog->selectFile(QDir(dir.path()).filePath(QString::fromLatin1(c.name)));
            static_cast<QDialog*>(dialog)->accept();
        });
        const FilePromptAnswer answer = service.PromptFilesWithFilter(prompt);
        if (c.filter == 0) {
            EXPECT_TRUE(answer.paths.isEmpty());
            continue;
        }
        EXPECT_EQ(answer.filter, c.filter);
        ASSERT_EQ(answer.paths.size(), 1);
        EXPECT_EQ(QFileInfo(answer.paths[0]).fileName(), QString::fromLatin1(c.name));
    }
}

// A name typed without its type gets the type of the filter chosen in the
// dialog's list: the first one offered stood for every filter before.
TEST(MessageBox, ANameTypedWithoutItsTypeTakesTheTypeOfTheFilterChosen)
{
    testutil::TempDir dir;
    CMessageBoxService service;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::SaveFile;
    prompt.path = dir.path();
    prompt.filter = QStringLiteral("Excel workbook (*.xlsx *.xls);;Web page (*.htm);;Rich text (*.rtf);;All files (*)");
    prompt.defaultSuffix = QStringLiteral("xlsx");
    const struct {
        int downs;  // presses of Down in the list of types
        const char* typed;
        const char* written;
    } cases[] = {{0, "list", "list.xlsx"}, {1, "list", "list.htm"}, {2, "list", "list.rtf"},
                 {2, "list.txt", "list.txt"}, {3, "list", "list.xlsx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(types && line);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            line->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(line, Qt::Key_Return);
        });
        const QStringList paths = service.PromptFiles(prompt);
        ASSERT_EQ(paths.size(), 1);
        EXPECT_EQ(QFileInfo(paths[0]).fileName(), QString::fromLatin1(c.written));
    }
}

// Several names typed into the open prompt's line come back whole, those of
// a type the chosen filter hides too: the caller names what it cannot take
// rather than the dialog dropping it unsaid.
TEST(MessageBox, FilesTypedIntoTheOpenPromptComeBackWhateverTheirType)
{
    testutil::TempDir dir;
    for (const char* name : {"notes.txt", "draft.odt", "scan.txt"}) {
        QFile file(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    CMessageBoxService service;
    FilePrompt prompt;
    prompt.kind = FilePromptKind::OpenFiles;
    prompt.path = dir.path();
    prompt.filter = QStringLiteral("Texts (*.txt)");
    const struct {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"\"notes.txt\" \"draft.odt\" \"scan.txt\"", {"notes.txt", "draft.odt", "scan.txt"}},
        {"\"draft.odt\" \"notes.txt\"", {"draft.odt", "notes.txt"}},
        {"draft.odt", {"draft.odt"}},
        {"notes.txt", {"notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            auto* line = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(line, nullptr);
            // The folder's list read first, as a user sees it before typing:
            // only then does the dialog select the shown files named.
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; },
                                        testutil::kEventWaitMs));
            // Set as a paste would: typed key by key, the completer's list
            // takes the keys.
            line->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(line, Qt::Key_Return);
        });
        const QStringList paths = service.PromptFiles(prompt);
        QStringList names;
        for (const QString& path : paths)
            names.append(QFileInfo(path).fileName());
        EXPECT_EQ(names, c.expected);
    }
}
