// The position map kept current through edits: after every edit the map
// that followed the document's change reports answers exactly as one built
// anew over the whole document, and its report of the change turns the old
// rich-edit text into the new one.
#include "common/testutil.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QDirIterator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

/// Where the two maps answer differently; empty when they agree.
QString Difference(const rtf::RichTextMap& followed, const rtf::RichTextMap& built, int documentEnd)
{
    if (followed.text() != built.text())
        return QStringLiteral("text\n  followed: %1\n  built:    %2")
            .arg(testutil::ShowControls(followed.text()), testutil::ShowControls(built.text()));
    for (int p = -1; p <= built.length() + 1; ++p)
        if (followed.toDocument(p) != built.toDocument(p))
            return QStringLiteral("toDocument(%1): %2, built %3").arg(p).arg(followed.toDocument(p)).arg(built.toDocument(p));
    for (int d = -1; d <= documentEnd + 1; ++d)
        if (followed.fromDocument(d) != built.fromDocument(d))
            return QStringLiteral("fromDocument(%1): %2, built %3").arg(d).arg(followed.fromDocument(d)).arg(built.fromDocument(d));
    return {};
}

/// A document read from RTF whose map follows each change the document
/// reports, as the rich-edit control keeps its own.
class FollowedDocument {
public:
    explicit FollowedDocument(const QByteArray& rtf)
    {
        m_ok = rtf::ReadRtf(rtf, m_document).ok;
        m_map = rtf::RichTextMap(m_document);
        QObject::connect(&m_document, &QTextDocument::contentsChange, &m_document,
                         [this](int position, int removed, int added) { Follow(position, removed, added); });
        // A new layout reports the whole text as added, though nothing changed.
        m_document.documentLayout();
    }

    bool Ok() const { return m_ok; }
    QTextDocument& Document() { return m_document; }
    const rtf::RichTextMap& Map() const { return m_map; }
    int Refusals() const { return m_refusals; }
    int Changes() const { return m_changes; }
    /// The first report that did not turn the old text into the new one.
    const QString& BadReport() const { return m_badReport; }

private:
    void Follow(int position, int removed, int added)
    {
        ++m_changes;
        const QString before = m_map.text();
        rtf::RichTextMap::TextChange change;
        if (!m_map.update(m_document, position, removed, added, &change)) {
            ++m_refusals;
            m_map = rtf::RichTextMap(m_document);
            return;
        }
        QString replaced = before;
        replaced.replace(change.start, change.removed, m_map.text().mid(change.start, change.added));
        if (replaced != m_map.text() && m_badReport.isEmpty())
            m_badReport = QStringLiteral("change %1 -%2 +%3").arg(change.start).arg(change.removed).arg(change.added);
    }

    QTextDocument m_document;
    rtf::RichTextMap m_map;
    QString m_badReport;
    int m_refusals = 0;
    int m_changes = 0;
    bool m_ok = false;
};

/// Random edits of the kinds a user and the codec make, half of them at the
/// edges of tables.
class Editor {
public:
    Editor(QTextDocument& document, unsigned seed) : m_document(document), m_random(seed) {}

    /// One edit; its description.
    QString Edit()
    {
        const int kind = Pick(12);
        QTextCursor cursor(&m_document);
        cursor.setPosition(Position());
        switch (kind) {
        case 0:
        case 1: {
            static const QString kChars = QStringLiteral("ab c,.:/w") + QChar::ParagraphSeparator
                                          + QChar::LineSeparator + u'\t' + QChar(0xFC) + QChar(0x20AC);
            QString text;
            for (int i = Pick(6) + 1; i > 0; --i)
                text += kChars[Pick(int(kChars.size()))];
            cursor.insertText(text);
            return QStringLiteral("type %1 at %2").arg(testutil::ShowControls(text)).arg(cursor.position());
        }
        case 2:
        case 3: {
            const int from = cursor.position();
            cursor.setPosition(std::min(End(), from + 1 + Pick(kind == 2 ? 3 : 40)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            return QStringLiteral("delete from %1").arg(from);
        }
        case 4:
            if (Pick(2) == 0)
                cursor.deletePreviousChar();
            else
                cursor.deleteChar();
            return QStringLiteral("delete one at %1").arg(cursor.position());
        case 5: {
            QTextTable* table = cursor.insertTable(1 + Pick(2), 1 + Pick(3));
            table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cell"));
            return QStringLiteral("table at %1").arg(table->firstPosition());
        }
        case 6: {
            static const char* const kSnippets[] = {
                R"({\rtf1\ansi see {\field{\*\fldinst{HYPERLINK "https://example.org/x"}}{\fldrslt{\ul link}}} here})",
                R"({\rtf1\ansi a{\v hidden}b\par c})",
                R"({\rtf1\ansi\trowd\cellx1000\cellx2000\intbl x\cell y\cell\row\pard z})",
                R"({\rtf1\ansi one\par two\line three})",
            };
            const int snippet = Pick(4);
            rtf::InsertRtf(QByteArray(kSnippets[snippet]), cursor);
            return QStringLiteral("snippet %1").arg(snippet);
        }
        case 7: {
            QTextTable* table = AnyTable();
            if (!table)
                return QStringLiteral("no table");
            switch (Pick(5)) {
            case 0: table->insertRows(Pick(table->rows() + 1), 1); return QStringLiteral("insert row");
            case 1:
                if (table->rows() > 1)
                    table->removeRows(Pick(table->rows()), 1);
                return QStringLiteral("remove row");
            case 2: table->insertColumns(Pick(table->columns() + 1), 1); return QStringLiteral("insert column");
            case 3:
                if (table->columns() > 1)
                    table->removeColumns(Pick(table->columns()), 1);
                return QStringLiteral("remove column");
            default:
                if (table->columns() > 1) {
                    table->mergeCells(0, 0, 1, 2);
                    return QStringLiteral("merge cells");
                }
                return QStringLiteral("no merge");
            }
        }
        case 8: {
            cursor.setPosition(std::min(End(), cursor.position() + 1 + Pick(20)), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            rtf::SetHidden(format, Pick(2) == 0);
            cursor.mergeCharFormat(format);
            return QStringLiteral("hide or show");
        }
        case 9:
            cursor.insertBlock();
            return QStringLiteral("paragraph at %1").arg(cursor.position());
        case 10:
            m_document.undo();
            return QStringLiteral("undo");
        default:
            m_document.redo();
            return QStringLiteral("redo");
        }
    }

private:
    int Pick(int n) { return int(m_random() % unsigned(std::max(1, n))); }
    int End() const { return std::max(0, m_document.characterCount() - 1); }

    QTextTable* AnyTable()
    {
        QList<QTextTable*> tables;
        for (QTextFrame* frame : m_document.rootFrame()->childFrames())
            if (auto* table = qobject_cast<QTextTable*>(frame))
                tables.append(table);
        return tables.isEmpty() ? nullptr : tables[Pick(int(tables.size()))];
    }

    /// Anywhere, or just before, at or after a table's start, end or a cell.
    int Position()
    {
        QTextTable* table = Pick(2) == 0 ? AnyTable() : nullptr;
        int position = Pick(End() + 1);
        if (table) {
            const QTextTableCell cell = table->cellAt(Pick(table->rows()), Pick(table->columns()));
            const int anchors[] = {table->firstPosition() - 1, table->lastPosition() + 1, cell.firstPosition(),
                                   cell.lastPosition()};
            position = anchors[Pick(4)] + Pick(3) - 1;
        }
        return std::clamp(position, 0, End());
    }

    QTextDocument& m_document;
    std::mt19937 m_random;
};

QList<QPair<QString, QByteArray>> Texts()
{
    QList<QPair<QString, QByteArray>> texts = {
        {"table at start", R"({\rtf1\ansi\trowd\cellx1000\intbl a\cell\row z})"},
        {"empty paragraph before table", R"({\rtf1\ansi\par\trowd\cellx1000\intbl a\cell\row})"},
        {"two tables", R"({\rtf1\ansi\trowd\cellx1000\intbl a\cell\row\pard\par\trowd\cellx1000\intbl b\cell\row\pard end})"},
        {"link and hidden", R"({\rtf1\ansi See {\field{\*\fldinst{HYPERLINK "http://x.org/a"}}{\fldrslt the page}} {\v now}\par})"},
        {"empty", R"({\rtf1\ansi })"},
    };
    QDirIterator files(testutil::DataPath(QStringLiteral("rtf")), {QStringLiteral("*.rtf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        texts.append({path.mid(path.lastIndexOf(QStringLiteral("/rtf/")) + 1), testutil::ReadFile(path)});
    }
    return texts;
}

TEST(RichTextMapUpdate, FollowedMapAnswersAsMapBuiltAnew)
{
    const auto texts = Texts();
    ASSERT_GT(texts.size(), 10);
    for (const auto& [name, rtfBytes] : texts) {
        FollowedDocument followed(rtfBytes);
        ASSERT_TRUE(followed.Ok()) << name.toStdString();
        Editor editor(followed.Document(), unsigned(qHash(name)));
        for (int step = 0; step < 120; ++step) {
            const QString edit = editor.Edit();
            const rtf::RichTextMap built(followed.Document());
            const QString difference =
                Difference(followed.Map(), built, std::max(0, followed.Document().characterCount() - 1));
            ASSERT_TRUE(difference.isEmpty()) << name.toStdString() << ", step " << step << " (" << edit.toStdString()
                                              << "): " << difference.toStdString();
        }
        EXPECT_TRUE(followed.BadReport().isEmpty()) << name.toStdString() << ": " << followed.BadReport().toStdString();
        EXPECT_EQ(followed.Refusals(), 0) << name.toStdString();
        EXPECT_GT(followed.Changes(), 100) << name.toStdString();
    }
}

// A report that does not fit the document is refused; the map stays as it
// was, to be built anew.
TEST(RichTextMapUpdate, ReportOutsideTheTextIsRefused)
{
    QTextDocument document;
    ASSERT_TRUE(rtf::ReadRtf(QByteArray(R"({\rtf1\ansi one\par two})"), document).ok);
    rtf::RichTextMap map(document);
    EXPECT_FALSE(map.update(document, 50, 0, 3));
    EXPECT_FALSE(map.update(document, -1, 0, 1));
    EXPECT_EQ(map.text(), QStringLiteral("one\rtwo"));
}

// The control answers from the followed map where the document reports
// its changes, and builds it anew where it does not (a document without a
// layout reports none).
TEST(RichTextMapUpdate, ControlFollowsReportedAndUnreportedChanges)
{
    CRichEditCtrlEx control;
    const QByteArray rtf(R"({\rtf1\ansi before\par\trowd\cellx1000\intbl a\cell\row\pard after})");
    control.StreamInRtf(&rtf, false);
    EXPECT_EQ(control.TextMap().text(), QString::fromStdU16String(u"before\r\ufff9\ra\u0007\ufffb\rafter"));
    // No layout: no contentsChange, only contentsChanged.
    control.SetSel(1, 1);
    control.ReplaceSelText(QStringLiteral("X"));
    EXPECT_EQ(control.TextMap().text(), QString::fromStdU16String(u"bXefore\r\ufff9\ra\u0007\ufffb\rafter"));
    control.GetDocument()->documentLayout();
    const int a = int(control.TextMap().text().indexOf(u'a'));
    control.SetSel(a + 1, a + 1);
    control.ReplaceSelText(QStringLiteral("YZ"));
    EXPECT_EQ(control.TextMap().text(), QString::fromStdU16String(u"bXefore\r\ufff9\raYZ\u0007\ufffb\rafter"));
    EXPECT_EQ(control.ToDocumentPosition(a + 2), control.GetDocument()->toRawText().indexOf(u'Z'));
}

// A document without a layout leaves the control no map after an edit; it
// answers positions from the document where no table is in it. Whatever it
// holds, as the control appends at the end and tables come and go, the
// answers are those of a map built anew.
TEST(RichTextMapUpdate, ControlWithoutAMapAnswersAsAMapBuiltAnew)
{
    const QString table = QStringLiteral(R"({\rtf1\ansi\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard z})");
    const auto append = [](CRichEditCtrlEx& control, const QString& text) {
        const int end = control.GetTextLength();
        control.SetSel(end, end);
        control.ReplaceSelText(text);
    };
    const QList<QPair<QString, std::function<void(CRichEditCtrlEx&)>>> steps = {
        {"loaded", [](CRichEditCtrlEx&) {}},
        {"append and make it bold",
         [&](CRichEditCtrlEx& control) {
             const int end = control.GetTextLength();
             append(control, QStringLiteral("x\ry"));
             control.SetSel(end, control.GetTextLength());
             RichEditCharFormat bold;
             bold.mask = kCharMaskBold;
             bold.effects = kCharBold;
             control.SetSelCharFormat2(bold);
         }},
        {"table at the end", [&](CRichEditCtrlEx& control) { append(control, table); }},
        {"append after it", [&](CRichEditCtrlEx& control) { append(control, QStringLiteral("after\r")); }},
        {"undo twice", [](CRichEditCtrlEx& control) {
             control.GetDocument()->undo();
             control.GetDocument()->undo();
         }},
        {"append without it", [&](CRichEditCtrlEx& control) { append(control, QStringLiteral("more")); }},
        {"table at the start",
         [&](CRichEditCtrlEx& control) {
             control.SetSel(0, 0);
             control.ReplaceSelText(table);
         }},
        {"append", [&](CRichEditCtrlEx& control) { append(control, QStringLiteral("\rlast")); }},
        {"all replaced",
         [](CRichEditCtrlEx& control) {
             control.SetSel(0, -1);
             control.ReplaceSelText(QStringLiteral("only\rthis"));
         }},
    };
    for (const auto& [name, rtfBytes] : Texts()) {
        CRichEditCtrlEx control;
        // The undo steps are a window's editor's, whose document keeps undo.
        control.GetDocument()->setUndoRedoEnabled(true);
        control.StreamInRtf(&rtfBytes, false);
        const QTextDocument& document = *control.GetDocument();
        for (const auto& [step, edit] : steps) {
            edit(control);
            const rtf::RichTextMap built(document);
            const int documentEnd = std::max(0, document.characterCount() - 1);
            const std::string where = name.toStdString() + ", " + step.toStdString();
            ASSERT_EQ(control.GetTextLength(), built.length()) << where;
            for (int p = -1; p <= built.length() + 1; ++p)
                ASSERT_EQ(control.ToDocumentPosition(p), built.toDocument(p)) << where << ", position " << p;
            for (int d = -1; d <= documentEnd + 1; ++d)
                ASSERT_EQ(control.FromDocumentPosition(d), built.fromDocument(d)) << where << ", cursor position " << d;
        }
    }
}

}  // namespace

// A control without a window has no layout, so its document reports no
// change; a text built by appending at its end (a report, a list written
// as RTF) once held a table was mapped anew after every piece. The
// control's own edits and its appends through a cursor are followed
// instead: after each append, tables and pictures in it or not, the map
// followed the change, and length and positions are those of a map built
// anew.
TEST(RichTextMapUpdate, ControlWithoutALayoutFollowsWhatItAppends)
{
    static constexpr char kPicture[] =
        R"({\pict\pngblip\picw3\pich3 )"
        "89504e470d0a1a0a0000000d4948445200000003000000030802000000d94a22e8000000104944415478da63f8cfc000410c58"
        "58008f8e08f879626b360000000049454e44ae426082}";
    const QByteArray table = R"({\rtf1\ansi Counted:\par\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row)"
                             R"(\trowd\cellx1000\cellx2000\intbl c\par d\cell e\cell\row\pard done})";
    const QByteArray picture = QByteArray(R"({\rtf1\ansi see )") + kPicture + R"( here\par next})";
    const QByteArray pictureInCell =
        QByteArray(R"({\rtf1\ansi\trowd\cellx1000\intbl )") + kPicture + R"(\cell\row\pard after})";
    const auto atEnd = [](CRichEditCtrlEx& control) {
        const int end = control.GetTextLength();
        control.SetSel(end, end);
        return end;
    };
    const QList<QPair<QString, std::function<void(CRichEditCtrlEx&)>>> steps = {
        {"text", [&](CRichEditCtrlEx& control) { atEnd(control); control.ReplaceSelText(QStringLiteral("lines\r\r")); }},
        {"RTF with tables", [&](CRichEditCtrlEx& control) { atEnd(control); control.StreamInRtf(&table, true); }},
        {"text after them", [&](CRichEditCtrlEx& control) { atEnd(control); control.ReplaceSelText(QStringLiteral("\n\n\n")); }},
        {"RTF with a picture",
         [&](CRichEditCtrlEx& control) { atEnd(control); control.ReplaceSelText(QString::fromLatin1(picture)); }},
        {"a header made bold",
         [&](CRichEditCtrlEx& control) {
             const int start = atEnd(control);
             control.ReplaceSelText(QStringLiteral("Document:\tA\rCode:\tB\r"));
             control.SetSel(start, control.GetTextLength());
             RichEditCharFormat bold;
             bold.mask = kCharMaskBold | kCharMaskColor;
             bold.effects = kCharBold;
             bold.textColor = 0x404040;
             control.SetSelCharFormat2(bold);
             atEnd(control);
         }},
        {"a picture in a cell", [&](CRichEditCtrlEx& control) { atEnd(control); control.StreamInRtf(&pictureInCell, true); }},
        {"the last characters removed",
         [&](CRichEditCtrlEx& control) {
             const int end = control.GetTextLength();
             control.SetSel(end - 3, end);
             control.StreamInRtf(nullptr, true);
         }},
        {"through a cursor",
         [&](CRichEditCtrlEx& control) {
             control.AppendAtEnd([&](QTextCursor& cursor) {
                 QTextCharFormat headline;
                 headline.setFontWeight(QFont::Bold);
                 cursor.insertText(QStringLiteral("Weight:\t80") + QChar::ParagraphSeparator, headline);
                 rtf::InsertRtf(table, cursor);
                 QTextImageFormat image;
                 image.setName(QStringLiteral("appended"));
                 image.setWidth(3);
                 image.setHeight(3);
                 cursor.insertImage(image);
                 cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
             });
         }},
        {"text after the cursor's", [&](CRichEditCtrlEx& control) { atEnd(control); control.ReplaceSelText(QStringLiteral("end")); }},
    };
    for (const bool tableFirst : {false, true}) {
        CRichEditCtrlEx control;
        const QByteArray start = tableFirst ? table : QByteArray(R"({\rtf1\ansi first\par second})");
        control.StreamInRtf(&start, false);
        const QTextDocument& document = *control.GetDocument();
        for (const auto& [step, edit] : steps) {
            const bool mapped = !document.rootFrame()->childFrames().isEmpty();
            edit(control);
            const std::string where = (tableFirst ? "after a table, " : "after text, ") + step.toStdString();
            // Once the text holds a table, the control answers from its map:
            // it must have followed the edit rather than dropped the map.
            if (mapped) {
                EXPECT_GE(control.LastFollowedChange().text.start, 0) << where;
            }
            const rtf::RichTextMap built(document);
            const int documentEnd = std::max(0, document.characterCount() - 1);
            ASSERT_EQ(control.GetTextLength(), built.length()) << where;
            ASSERT_EQ(testutil::ShowControls(control.TextMap().text()).toStdString(),
                      testutil::ShowControls(built.text()).toStdString())
                << where;
            for (int p = -1; p <= built.length() + 1; ++p)
                ASSERT_EQ(control.ToDocumentPosition(p), built.toDocument(p)) << where << ", position " << p;
            for (int d = -1; d <= documentEnd + 1; ++d)
                ASSERT_EQ(control.FromDocumentPosition(d), built.fromDocument(d)) << where << ", cursor position " << d;
        }
        EXPECT_GE(document.rootFrame()->childFrames().size(), tableFirst ? 4 : 3);
    }
}

// Appends in a batch are one edit of the document (Qt looks through a
// document for its tables after each edit that adds one). Whatever is
// asked meanwhile ends that edit first: the answers are those of a map
// built anew over the document as it then is, and the map follows the
// appends before and after.
TEST(RichTextMapUpdate, AppendsInABatchAreOneEditAndQuestionsSeeThemAll)
{
    const QByteArray table = R"({\rtf1\ansi\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard z})";
    const QByteArray start = R"({\rtf1\ansi first\par\trowd\cellx1000\intbl c\cell\row\pard second})";
    CRichEditCtrlEx control;
    control.StreamInRtf(&start, false);
    const QTextDocument& document = *control.GetDocument();
    ASSERT_GT(control.GetTextLength(), 0);
    int edits = 0;
    QObject::connect(&document, &QTextDocument::contentsChanged, [&edits] { ++edits; });
    const auto append = [&](int times) {
        for (int i = 0; i < times; ++i) {
            control.AppendRtfAtEnd(table);
            control.AppendAtEnd([](QTextCursor& cursor) { cursor.insertText(QStringLiteral("x") + QChar::ParagraphSeparator); });
            control.AppendRtfAtEnd(QByteArray("plain \xc3\xa4"));
        }
    };
    const auto expectAsBuilt = [&](const char* where) {
        // The control is asked first: the batch's edit ends before the
        // document is read here.
        const int length = control.GetTextLength();
        const rtf::RichTextMap built(document);
        EXPECT_EQ(length, built.length()) << where;
        EXPECT_EQ(testutil::ShowControls(control.TextMap().text()).toStdString(),
                  testutil::ShowControls(built.text()).toStdString())
            << where;
        for (int p = -1; p <= built.length() + 1; ++p)
            ASSERT_EQ(control.ToDocumentPosition(p), built.toDocument(p)) << where << ", position " << p;
        EXPECT_GE(control.LastFollowedChange().text.start, 0) << where;
    };
    {
        const CRichEditCtrlEx::AppendBatch batch(control);
        append(4);
        EXPECT_EQ(edits, 0);
        expectAsBuilt("asked in the batch");
        EXPECT_EQ(edits, 1);
        EXPECT_EQ(document.rootFrame()->childFrames().size(), 5);
        append(3);
        EXPECT_EQ(edits, 1);
    }
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(document.rootFrame()->childFrames().size(), 8);
    expectAsBuilt("after the batch");
    EXPECT_TRUE(control.TextMap().text().endsWith(QStringLiteral("plain \u00e4")));
}

// The control's own edits anywhere in a text, tables in it or not, on a
// document without a layout: after each, the map the control followed
// answers as one built anew.
TEST(RichTextMapUpdate, ControlWithoutALayoutFollowsItsOwnEditsAnywhere)
{
    const QString table = QStringLiteral(R"({\rtf1\ansi x\par\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard y})");
    const QByteArray link = R"({\rtf1\ansi see {\field{\*\fldinst{HYPERLINK "https://example.org/x"}}{\fldrslt{\ul link}}}\par z})";
    for (const auto& [name, rtfBytes] : Texts()) {
        CRichEditCtrlEx control;
        control.StreamInRtf(&rtfBytes, false);
        std::mt19937 random(unsigned(qHash(name)));
        const auto pick = [&random](int n) { return int(random() % unsigned(std::max(1, n))); };
        for (int step = 0; step < 60; ++step) {
            const int length = control.GetTextLength();
            const int start = pick(length + 1);
            control.SetSel(start, std::min(length, start + pick(12)));
            const int kind = pick(5);
            switch (kind) {
            case 0: control.ReplaceSelText(QStringLiteral("ab\rc")); break;
            case 1: control.ReplaceSelText(table); break;
            case 2: control.StreamInRtf(nullptr, true); break;
            case 3: {
                RichEditCharFormat format;
                format.mask = kCharMaskBold | kCharMaskHidden;
                format.effects = pick(2) == 0 ? quint32(kCharBold) : quint32(kCharHidden);
                control.SetSelCharFormat2(format);
                break;
            }
            default: control.StreamInRtf(&link, true); break;
            }
            const QTextDocument& document = *control.GetDocument();
            const rtf::RichTextMap built(document);
            const QString difference =
                Difference(control.TextMap(), built, std::max(0, document.characterCount() - 1));
            ASSERT_TRUE(difference.isEmpty())
                << name.toStdString() << ", step " << step << " (edit " << kind << " at " << start
                << "): " << difference.toStdString();
        }
    }
}
