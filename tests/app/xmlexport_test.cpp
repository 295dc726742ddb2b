// The project as XML (621) and the report file (622), clicked in the File
// menu's Export submenu offscreen and read back: element order and
// attributes, the content files beside the XML, the code picker.

#include "app/framefixture.h"
#include "common/pdfbuilder.h"
#include "dictionary/codeselectdlg.h"
#include "document/activation.h"
#include "document/docfixture.h"
#include "document/storeaccess.h"
#include "exchange/tableexports.h"
#include "foundation/xmldoc.h"

#include <QCheckBox>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Builds a small project file with a document object of its own, closes it and opens it again
// through the frame, so the exports work on stored data. The fixture keeps the ids of the rows it
// made, and the tests compare them with the attributes in the XML. Answers come before the click
// that needs them: folder choices are queued in messages.files, and AnswerPicker arranges the
// reply to the code picker. Whatever an export would open is recorded in a list instead. Each test
// then loads the XML with CXmlDoc and checks the files beside it.
constexpr int kExportMenuText = 200006;

// A file that can't be opened gives an empty array, so a comparison with expected contents fails
// without a separate check.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The element's children as "TAG name-or-id", in order.
QStringList Children(CXmlDoc& xml, const QString& path)
{
    QStringList names;
    // A missing element gives one telling entry, which keeps it apart from an element without
    // children, whose list is empty.
    if (!xml.FindElement(path))
        return {QStringLiteral("<no %1>").arg(path)};
    // Moves the search down to the children, where FindElement without a path steps from one to
    // the next. LeaveElement has to follow, to bring the search back to the outer level.
    xml.EnterElement();
    while (xml.FindElement()) {
        // The name wins and the id fills in for elements without one: a code reads "CODE Trust", a
        // coding "CODING" and its id.
        const QString name = xml.GetElementAttribute(u"name");
        names.append(xml.GetTagName(xml.CurrentPosition()) + u' '
                     + (name.isEmpty() ? xml.GetElementAttribute(u"id") : name));
    }
    xml.LeaveElement();
    return names;
}

// Sets up a project in which each object serves a check: a group without documents, a document
// outside the groups, a subcode, two memos of one title and codings of text and of an area.
class XmlExportTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Replaces the step that opens a finished export. The function is set on the class, not on
        // an object, and it holds this, so TearDown has to remove it.
        TableExports::SetOpener([this](const QString& path) { opened.append(path); });
        g_program.DocumentsFolder = dir.file(QStringLiteral("documents"));
        g_program.ExportFolder = dir.path();
        ASSERT_TRUE(QDir().mkpath(g_program.DocumentsFolder));
        path = dir.file(QStringLiteral("Study.kv4"));
        // A separate document makes the file, and it is closed before the frame opens the same
        // path.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        TopicDatabase& base = StoreAccess::Writable(maker);
        // Each new group and document goes first: made in reverse, they stand
        // Interviews, Empty and Anna, Paper.
        empty = maker.NewDocumentGroupNamed(QStringLiteral("Empty"));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        pdfBytes = testutil::MakePdf(QSizeF(400, 300), {testutil::TextLines({QStringLiteral("A page to code")})});
        paper = maker.NewExternalDocument(group, QStringLiteral("Paper"), pdfBytes, DocumentKind::Pdf);
        anna = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello there")}), {});
        loose = maker.NewDocument(0, QStringLiteral("Loose one"), doctest::RtfOf({QStringLiteral("Aside")}), {});
        ASSERT_TRUE(anna && paper && loose && empty);
        CodeRecord code;
        code.name = QStringLiteral("Trust");
        trust = maker.NewCode(code);
        code.name = QStringLiteral("Detail");
        // Makes Detail a subcode of Trust. The record is used again for the next code, so the
        // parent has to go back to 0 there.
        code.parent = trust;
        detail = maker.NewCode(code);
        code.name = QStringLiteral("Other");
        code.parent = 0;
        code.position = -1;  // behind Trust, as the export is checked
        other = maker.NewCode(code);
        ASSERT_TRUE(trust && detail && other);
        // Covers characters 0 to 5, the word "Hello". The comment holds <, > and & to test their
        // escaping, and no date is set, which the export has to show as an empty attribute.
        annaCoding = doctest::AddRow(base, ObjectKind::Codings,
                                     {{CodingField::Document, anna}, {CodingField::Code, trust},
                                      {CodingField::StartChar, 0}, {CodingField::FinishChar, 5},
                                      {CodingField::IsText, 1}, {CodingField::Weight, 40},
                                      {CodingField::Author, QStringLiteral("ann")},
                                      {CodingField::Comment, QStringLiteral("a <note> & more")},
                                      {CodingField::Text, doctest::RtfOf({QStringLiteral("Hello")})}});
        // Also on Trust, but in a document that is never activated. In the report it raises the
        // number of codings without being listed.
        looseCoding = doctest::AddRow(base, ObjectKind::Codings,
                                      {{CodingField::Document, loose}, {CodingField::Code, trust},
                                       {CodingField::StartChar, 0}, {CodingField::FinishChar, 3},
                                       {CodingField::IsText, 1},
                                       {CodingField::Text, doctest::RtfOf({QStringLiteral("Asi")})}});
        // An area on page 1 of the PDF, from 50 to 300 across, with IsText 0. The report has to
        // turn it into a picture.
        areaCoding = doctest::AddRow(base, ObjectKind::Codings,
                                     {{CodingField::Document, paper}, {CodingField::Code, detail},
                                      {CodingField::Page, 1}, {CodingField::PosX1, 50},
                                      {CodingField::StartChar, 250}, {CodingField::PosX2, 300},
                                      {CodingField::FinishChar, 150}, {CodingField::IsText, 0}});
        // Two ids of 4 bytes each, Trust at offset 0 and Other at offset 4. The conversion fixes
        // the byte order whatever the machine, and the export has to make two references of them.
        QByteArray codeIds(8, '\0');
        qToLittleEndian<qint32>(trust, codeIds.data());
        qToLittleEndian<qint32>(other, codeIds.data() + 4);
        // The two memos share a title and differ in their text, so that the files can collide in
        // name and still be told apart by content.
        for (const char* text : {"First", "Second"})
            memos.append(doctest::AddRow(base, ObjectKind::Memos,
                                         {{MemoField::Title, QStringLiteral("Note: one")},
                                          {MemoField::Source, 5}, {MemoField::Code, trust},
                                          {MemoField::Text, doctest::RtfOf({QString::fromLatin1(text)})},
                                          {MemoField::Codewords, codeIds}}));
        ASSERT_TRUE(annaCoding && looseCoding && areaCoding && memos.size() == 2 && memos[1]);
        // Closed before the frame opens it, so that two documents never hold the file at once.
        maker.CloseDatabase();
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        // Messages from opening are dropped here; the tests can then ask for an empty list or an
        // exact number.
        messages.texts.clear();
        messages.prompts.clear();
    }
    void TearDown() override
    {
        // The opener refers to this fixture, so it is removed before anything is torn down.
        TableExports::SetOpener({});
        FrameTest::TearDown();
    }

    /// Opens File, then its Export submenu, and clicks the command.
    void ClickExport(int command)
    {
        frametest::ClickSubmenuCommand(*frame, frametest::kFileMenu, LoadString(kExportMenuText), command);
    }

    /// Answers the code picker: ticks the named codes with the keyboard,
    /// sets the activated-only box, and clicks OK (or Cancel).
    void AnswerPicker(const QStringList& tick, bool onlyActivated, bool ok = true)
    {
        // Runs after AnswerPicker has returned, so the arguments are captured by value; what it
        // sees goes into members the test reads later.
        frametest::WhenModalShows([=, this](QWidget* modal) {
            auto* dialog = qobject_cast<ReportCodeSelectDlg*>(modal);
            pickerShown = dialog != nullptr;
            // Any other modal is closed, so that the menu click can return; pickerShown then stays
            // false and tells the test.
            if (!dialog) {
                modal->close();
                return;
            }
            auto* list = dialog->findChild<QListWidget*>();
            pickerRows.clear();
            for (int i = 0; i < list->count(); ++i) {
                QListWidgetItem* row = list->item(i);
                // Recorded before the row is switched, so the [x] shows what the dialog offered,
                // not the answer given.
                pickerRows.append(row->text() + (row->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QString()));
                // Switches a row only if the wish differs from its state. With Trust wanted and
                // Other ticked from last time, both are switched; a row already right is left
                // alone.
                if (tick.contains(row->text()) != (row->checkState() == Qt::Checked)) {
                    // The click makes the row current, and Space then switches its check box.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
                    QTest::keyClick(list, Qt::Key_Space);
                }
            }
            auto* box = dialog->findChild<QCheckBox*>();
            activatedBoxEnabled = box->isEnabled();
            // A disabled box is left as it is.
            if (box->isEnabled() && box->isChecked() != onlyActivated)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            // The buttons are found by their caption, taken from the string table.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == LoadString(ok ? 102006 : 102005))
                    QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    QString ProjectFolder(const QString& name) { return dir.file(name); }

    QString path;
    qint32 empty = 0, anna = 0, paper = 0, loose = 0;
    qint32 trust = 0, detail = 0, other = 0;
    qint32 annaCoding = 0, looseCoding = 0, areaCoding = 0;
    QList<qint32> memos;
    QByteArray pdfBytes;
    QStringList opened;
    bool pickerShown = false;
    bool activatedBoxEnabled = false;
    QStringList pickerRows;
};

TEST_F(XmlExportTest, TheWholeProjectReadsBackWithItsFiles)
{
    messages.files.append({dir.path()});
    ClickExport(621);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    const QString root = ProjectFolder(QStringLiteral("Study"));
    const QString xmlPath = QDir(root).filePath(QStringLiteral("Study.xml"));
    const QByteArray raw = BytesOf(xmlPath);
    // Compared as raw bytes, since the parser would not show the declaration's exact form or the
    // CR LF behind it.
    ASSERT_TRUE(raw.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KORVAN version=\""))
        << raw.left(120).toStdString();

    CXmlDoc xml;
    ASSERT_TRUE(xml.Load(xmlPath)) << xml.GetResultText().toStdString();
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN")));
    EXPECT_EQ(xml.GetElementAttribute(u"version"), document.GetEngine()->GetSchemaVersion());
    EXPECT_FALSE(xml.GetElementAttribute(u"version").isEmpty());
    // Ungrouped documents first, then the groups, the empty one too.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/DOCUMENTS")),
              (QStringList{QStringLiteral("DOCUMENT Loose one"), QStringLiteral("DOCGROUP Interviews"),
                           QStringLiteral("DOCGROUP Empty")}));
    // A path without a condition leads to the first match, here Interviews. Anna stands before
    // Paper although she was made later.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/DOCUMENTS/DOCGROUP")),
              (QStringList{QStringLiteral("DOCUMENT Anna"), QStringLiteral("DOCUMENT Paper")}));
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/DOCUMENTS/DOCGROUP/DOCUMENT")));
    EXPECT_EQ(xml.GetElementAttribute(u"path"), QStringLiteral("./Documents/Anna.rtf"));
    EXPECT_EQ(xml.GetElementAttribute(u"type"), QStringLiteral("0"));
    // Only the length is checked, since the value depends on when the test runs.
    EXPECT_EQ(xml.GetElementAttribute(u"date").size(), 14);
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/DOCUMENTS/DOCGROUP/DOCUMENT/CODINGS")),
              (QStringList{QStringLiteral("CODING %1").arg(annaCoding)}));
    // An empty list means the group is there without children; a missing group would give the "<no
    // ...>" entry.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/DOCUMENTS/DOCGROUP[@name=Empty]")), QStringList());

    // The coding's attributes in their order; a date of 0 is empty.
    const QRegularExpression coding(QStringLiteral(
        "<CODING id=\"%1\" code_id=\"%2\" type=\"1\" author=\"ann\" date=\"\" weight=\"40\" page=\"0\" "
        "pos11=\"0\" pos21=\"5\" pos12=\"0\" pos22=\"0\" comment=\"a &lt;note&gt; &amp; more\"\\s*/>")
                                        .arg(annaCoding)
                                        .arg(trust));
    // Searched in the raw text, because attribute order and escaping are lost once the file is
    // parsed. The pattern allows space before the closing slash.
    EXPECT_TRUE(coding.match(QString::fromUtf8(raw)).hasMatch()) << raw.toStdString();

    // Detail is missing here because it is nested below Trust, as the next check shows.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/CODESYSTEM")),
              (QStringList{QStringLiteral("CODE Trust"), QStringLiteral("CODE Other")}));
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/CODESYSTEM/CODE")), (QStringList{QStringLiteral("CODE Detail")}));

    // Two memos of one title get two files.
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/MEMOS/MEMO")));
    // The same 5 that SetUp stored as the memo's source; ref_id is the code the memo was attached
    // to.
    EXPECT_EQ(xml.GetElementAttribute(u"ref_type"), QStringLiteral("5"));
    EXPECT_EQ(xml.GetElementAttribute(u"ref_id"), QString::number(trust));
    // The colon and the space of "Note: one" together become a single underscore.
    EXPECT_EQ(xml.GetElementAttribute(u"path"), QStringLiteral("./Memos/Note_one.rtf"));
    // One reference for each of the two ids packed into the 8 bytes.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/MEMOS/MEMO/CODEREFS")).size(), 2);
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/MEMOS/MEMO/CODEREFS/CODEREF")));
    EXPECT_EQ(xml.GetElementAttribute(u"code_id"), QString::number(trust));
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/MEMOS/MEMO[@id=%1]").arg(memos[1])));
    // The second file of that name gets a number, so the first is not overwritten.
    EXPECT_EQ(xml.GetElementAttribute(u"path"), QStringLiteral("./Memos/Note_one(1).rtf"));
    // The contents show that each path leads to its own memo and the two were not swapped.
    EXPECT_TRUE(BytesOf(QDir(root).filePath(QStringLiteral("Memos/Note_one.rtf"))).contains("First"));
    EXPECT_TRUE(BytesOf(QDir(root).filePath(QStringLiteral("Memos/Note_one(1).rtf"))).contains("Second"));

    // Contents: the rich text keeps its closing brace, the PDF is whole.
    const QByteArray rtf = BytesOf(QDir(root).filePath(QStringLiteral("Documents/Anna.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}")) << rtf.right(20).toStdString();
    EXPECT_EQ(BytesOf(QDir(root).filePath(QStringLiteral("Documents/Paper.pdf"))), pdfBytes);
    EXPECT_TRUE(QFile::exists(QDir(root).filePath(QStringLiteral("Documents/Loose_one.rtf"))));

    // A second export goes into a numbered folder and leaves the first alone.
    messages.files.append({dir.path()});
    ClickExport(621);
    EXPECT_TRUE(QFile::exists(ProjectFolder(QStringLiteral("Study(1)/Study.xml"))));
    // The first XML is still the same byte for byte, so the second run did not write into it.
    EXPECT_EQ(BytesOf(xmlPath), raw);
    EXPECT_EQ(g_program.ExportFolder, dir.path());

    // Cancelled: nothing more.
    messages.files.append(QStringList());
    // An empty answer stands for a cancelled folder dialog. A third export would have made
    // Study(2).
    ClickExport(621);
    EXPECT_FALSE(QFile::exists(ProjectFolder(QStringLiteral("Study(2)"))));
}

TEST_F(XmlExportTest, AFolderThatCannotBeMadeAndAMissingExternalFileAreReported)
{
    // A file stands where the chosen folder should be: nothing can be made in it.
    const QString plain = dir.file(QStringLiteral("plain.txt"));
    ASSERT_TRUE(testutil::WriteFile(plain, "text"));
    // A plain file is given as the target folder, so the path plain.txt/Study can't be created.
    messages.files.append({plain});
    ClickExport(621);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("plain.txt/Study"))) << messages.texts[0].toStdString();
    EXPECT_EQ(BytesOf(plain), QByteArray("text"));

    // Documents kept outside the project are written as the files they name.
    const auto externalBlob = [](const QString& file) {
        // The stored content is the prefix and the path in UTF-16, two bytes a unit and without a
        // closing zero: the prefix alone takes 7 * 2 = 14 bytes.
        const QString reference = QStringLiteral("EXTERN:") + file;
        return QByteArray(reinterpret_cast<const char*>(reference.utf16()), reference.size() * 2);
    };
    const QString there = dir.file(QStringLiteral("there.pdf"));
    // This file is written, while gone.pdf is never made; one export then meets both cases.
    ASSERT_TRUE(testutil::WriteFile(there, pdfBytes));
    ASSERT_NE(document.NewExternalDocument(0, QStringLiteral("Linked"), externalBlob(there), DocumentKind::Pdf), 0);
    ASSERT_NE(document.NewExternalDocument(0, QStringLiteral("Gone"), externalBlob(dir.file(QStringLiteral("gone.pdf"))),
                                           DocumentKind::Pdf),
              0);
    // Drops the message of the first attempt, so that the size checked below counts the second
    // export alone.
    messages.texts.clear();
    messages.files.append({dir.path()});
    ClickExport(621);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("gone.pdf"))) << messages.texts[0].toStdString();
    EXPECT_FALSE(messages.texts[0].contains(QStringLiteral("there.pdf"))) << messages.texts[0].toStdString();
    // The folder has no number, since the failed attempt left none named Study here. The file
    // holds the PDF itself, not the reference to it.
    EXPECT_EQ(BytesOf(ProjectFolder(QStringLiteral("Study/Documents/Linked.pdf"))), pdfBytes);
    EXPECT_FALSE(QFile::exists(ProjectFolder(QStringLiteral("Study/Documents/Gone.pdf"))));
    CXmlDoc xml;
    ASSERT_TRUE(xml.Load(ProjectFolder(QStringLiteral("Study/Study.xml"))));
    // A document whose file is missing still has its element in the XML; the export goes on after
    // the problem.
    EXPECT_TRUE(xml.FindElement(QStringLiteral("//DOCUMENT[@name=Gone]")));
}

TEST_F(XmlExportTest, TheReportHoldsThePickedCodesWithTheirCodingsAndPictures)
{
    // Anna and Paper are activated and "Loose one" is not, so a report limited to activated
    // documents has to leave it out.
    ASSERT_TRUE(document.GetActivation().ActivateDocument(anna, true, ActivationOption::None));
    ASSERT_TRUE(document.GetActivation().ActivateDocument(paper, true, ActivationOption::None));
    // Plays the part of an earlier choice: the picker has to open with Other ticked.
    ASSERT_TRUE(document.WriteSettingString(QStringLiteral("ReportCodes"), QStringLiteral("[%1]").arg(other)));
    AnswerPicker({QStringLiteral("Trust")}, true);
    ClickExport(622);
    ASSERT_TRUE(pickerShown);
    EXPECT_TRUE(activatedBoxEnabled);
    // The top-level codes, the one picked last time ticked.
    EXPECT_EQ(pickerRows, (QStringList{QStringLiteral("Trust"), QStringLiteral("Other [x]")}));
    QString setting;
    EXPECT_TRUE(document.ReadSetting(QStringLiteral("ReportCodes"), setting));
    // The new choice replaces the old one: Trust was ticked and Other unticked.
    EXPECT_EQ(setting, QStringLiteral("[%1]").arg(trust));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();

    // No folder was queued, as the report goes into the documents folder under a name made from
    // the project's.
    const QString folder = QDir(g_program.DocumentsFolder).filePath(QStringLiteral("Report_Study"));
    EXPECT_EQ(opened, QStringList{folder});
    CXmlDoc xml;
    ASSERT_TRUE(xml.Load(QDir(folder).filePath(QStringLiteral("Study.xml")))) << xml.GetResultText().toStdString();
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN")));
    EXPECT_EQ(xml.GetElementAttribute(u"version"), document.GetEngine()->GetSchemaVersion());

    // Only texts that exist, each as the table holds it.
    int texts = 0;
    // Counts the ids in this range of 100 that have a text. The report has to hold as many STRING
    // elements, so empty entries may not appear.
    for (int id = 102400; id <= 102499; ++id)
        texts += LoadString(id).isEmpty() ? 0 : 1;
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/STRINGS")));
    xml.EnterElement();
    int strings = 0;
    while (xml.FindElement(QStringLiteral("STRING"))) {
        ++strings;
        EXPECT_FALSE(xml.GetElementData().isEmpty());
        // The text is looked up again by the element's own id, which ties each text to its number.
        EXPECT_EQ(xml.GetElementData(), LoadString(xml.GetElementAttribute(u"id").toInt()));
    }
    xml.LeaveElement();
    EXPECT_EQ(strings, texts);

    // The activated documents in tree order.
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/DOCUMENTS")),
              (QStringList{QStringLiteral("DOCUMENT Interviews\\Anna"), QStringLiteral("DOCUMENT Interviews\\Paper")}))
        << Children(xml, QStringLiteral("/KORVAN/DOCUMENTS")).join(u'|').toStdString();
    // The code counts every coding but lists those of the exported documents.
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/CODESYSTEM/CODE")));
    EXPECT_EQ(xml.GetElementAttribute(u"name"), QStringLiteral("Trust"));
    // Two codings carry Trust, one in Anna and one in "Loose one". Detail's area coding is not
    // added to its parent.
    EXPECT_EQ(xml.GetElementAttribute(u"codings"), QStringLiteral("2"));
    EXPECT_EQ(Children(xml, QStringLiteral("/KORVAN/CODESYSTEM/CODE/CODINGS")),
              (QStringList{QStringLiteral("CODING %1").arg(annaCoding)}));
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/CODESYSTEM/CODE/CODINGS/CODING")));
    EXPECT_EQ(xml.GetElementData(), QStringLiteral("Hello"));
    EXPECT_EQ(xml.GetElementAttribute(u"doc_id"), QString::number(anna));
    // The subcode's area coding as a picture.
    ASSERT_TRUE(xml.FindElement(QStringLiteral("/KORVAN/CODESYSTEM/CODE/CODE/CODINGS/CODING")));
    // The id is padded with zeros to nine digits: an id of 3 would give ./Img/000000003.jpg.
    const QString picture = QStringLiteral("./Img/%1.jpg").arg(areaCoding, 9, 10, QLatin1Char('0'));
    EXPECT_EQ(xml.GetElementData(), picture);
    EXPECT_EQ(xml.GetElementAttribute(u"type"), QStringLiteral("0"));
    QImageReader image(QDir(folder).filePath(picture));
    EXPECT_EQ(image.format(), QByteArray("jpeg"));
    // The picture may be smaller, but not wider than 600 pixels.
    EXPECT_LE(image.size().width(), 600);
    // Other was unticked in the picker, so it has no element at all.
    EXPECT_FALSE(xml.FindElement(QStringLiteral("/KORVAN/CODESYSTEM/CODE[@name=Other]")));

    // Cancelled: the setting stays, nothing is written.
    opened.clear();
    // An empty selection unticks Trust before Cancel is pressed, so the setting checked below
    // would change if the dialog stored it anyway.
    AnswerPicker({}, false, false);
    ClickExport(622);
    EXPECT_TRUE(document.ReadSetting(QStringLiteral("ReportCodes"), setting));
    EXPECT_EQ(setting, QStringLiteral("[%1]").arg(trust));
    EXPECT_TRUE(opened.isEmpty());
    // A second report would have gone into a numbered folder beside the first.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("(1)")));
}

}  // namespace
