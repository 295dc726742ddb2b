// Edits in the browser's "Edit text", chosen by the input, with commands on
// codings and memos given while an edit waits, undos and redos, and links
// made: after each store every coding, memo and link lies where the edits
// moved it (editwalk.h).
#include "fuzz/targets/editwalk.h"

#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "app/framehelp.h"
#include "app/mainframe.h"
#include "app/toolcommands.h"
#include "browser/browserids.h"
#include "browser/textcoderwindow.h"
#include "document/codings.h"
#include "document/codingtext.h"
#include "document/kordoc.h"
#include "document/memorecords.h"
#include "document/memosandlinks.h"
#include "document/openmode.h"
#include "document/projectqueries.h"
#include "document/storeaccess.h"
#include "foundation/linktarget.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "ui/sidecolumng.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMap>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kName = "edit_walk";

// The outer brace stays open here, so every text built on this head has to append its own closing
// one.
const QByteArray kRtfHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";

// Build finds the stretches and memo places listed further down by searching for their words in
// this text, and takes the first match. Changing a sentence, or adding an earlier copy of such a
// word, moves the items or makes Build fail.
const QStringList kBefore = {QStringLiteral("Bees and honey in the garden, all summer long."),
                             QStringLiteral("Grandmother kept bees; the bees kept her busy.")};
const QList<QStringList> kTable = {{QStringLiteral("Alder"), QStringLiteral("Birch tree"), QStringLiteral("Cedar")},
                                   {QStringLiteral("Dogwood"), QStringLiteral("Elm"), QStringLiteral("Fir wood")},
                                   {QStringLiteral("Ginkgo"), QStringLiteral("Hazel nut"), QStringLiteral("Ivy")}};
const QStringList kAfter = {QStringLiteral("The hives stood by the old wall, near the well."),
                            QStringLiteral("Honey was sold at the market on Fridays."),
                            QStringLiteral("Winter came early that year, and then it went.")};

// Each row first states the right edge of its cells and then gives their contents, as RTF
// requires. A row of three cells has its edges at 2400, 4800 and 7200 twips. The cell texts go in
// unescaped, so a brace or a backslash in one would be read as RTF.
QByteArray RowsRtf(const QList<QStringList>& rows)
{
    QByteArray rtf;
    for (const QStringList& row : rows) {
        rtf += "\\trowd";
        for (qsizetype i = 1; i <= row.size(); ++i)
            rtf += "\\cellx" + QByteArray::number(2400 * i);
        for (const QString& cell : row)
            rtf += "\\intbl " + cell.toLatin1() + "\\cell";
        rtf += "\\row";
    }
    return rtf;
}

// The \par after the first paragraphs closes the last of them before the table starts. The \pard
// after the rows resets the paragraph properties, so that the closing paragraphs do not stay
// inside the table.
QByteArray StoryRtf()
{
    return kRtfHead + kBefore.join(QStringLiteral("\\par ")).toLatin1() + "\\par " + RowsRtf(kTable) + "\\pard "
           + kAfter.join(QStringLiteral("\\par ")).toLatin1() + "}";
}

/// What may be pasted: plain text, rich text of paragraphs, a table.
const QString kPlain = QStringLiteral("ee bee");
const QByteArray kPastedParagraphs = kRtfHead + "One bee.\\par Two bees.}";
const QByteArray kPastedTable = kRtfHead + RowsRtf({{QStringLiteral("Oak"), QStringLiteral("Yew")},
                                                    {QStringLiteral("Ash"), QStringLiteral("Box")}})
                                + "\\pard After.}";

/// A stretch from the first character of `first` to the last of `last`.
struct Span {
    // Build looks for `last` from where `first` begins, not after it. The same words in both
    // therefore give just those words, as with "Elm" and "Elm".
    const char* first;
    const char* last;
};

// Codings from a cell into the next row, into and out of the table, over a
// paragraph end, up to the text's end; each of a code of its own, so that
// none joins another.
const Span kCodings[] = {{"honey in the", "honey in the"},   {"garden,", "Grandmother"},
                         {"bees; the bees", "bees; the bees"}, {"Alder", "Fir wood"},
                         {"Birch tree", "Ginkgo"},             {"Cedar", "Ivy"},
                         {"Elm", "Elm"},                       {"kept her busy.", "Dogwood"},
                         {"Hazel nut", "The hives"},           {"market on", "market on"},
                         {"Honey was", "came early"},          {"and then it went.", "and then it went."}};
// A memo stands before the first character of its word. "den," is found inside "garden,", so that
// memo lies within a word and also within the coding that starts at "garden,".
const char* const kMemos[] = {"den,", "mother", "Elm", "stood", "Winter", "went."};
// These become links to addresses, which have no other end. "Cedar" also begins a coding and "came
// early" ends one, so an edit at those places has to move a link and a coding by their different
// rules.
const Span kLinks[] = {{"kept bees", "kept bees"}, {"Cedar", "Cedar"}, {"came early", "came early"}};
// The two ends of one link, in one text.
const Span kLinkEnds[] = {{"old wall", "old wall"}, {"Fridays", "Fridays"}};

/// The input as a source of choices; 0 once it has run out.
class Choices {
public:
    // The bytes are not copied: the input has to outlive this object.
    Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    // Takes one byte for a choice and gives its remainder by n: a byte of 200 with n = 21 gives
    // 11. Where there is nothing to choose, no byte is used. As one byte holds at most 255, a list
    // longer than 256 is reached only in its first 256 items.
    int Pick(int n)
    {
        if (n <= 1 || m_at >= m_size)
            return 0;
        return m_data[m_at++] % n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

/// What a change of the text was, in positions of the text map: `removed`
/// units at `position` became `added` new ones. Where it could lie at
/// several places (a letter typed beside the same letter) it ends at the
/// caret, as it was made; otherwise it lies at the latest place.
struct Change {
    int position = 0;
    int removed = 0;
    int added = 0;
};

// Strips the common start and then the common end; what is left is the change. For "bees" becoming
// "beees" the start takes three units and the end one, so one unit was added, at 3 by this count.
// It could as well lie at 1 or 2, and the caret decides: with the caret at 2 the result is
// position 1, with the caret at 4 it is 3.
Change ChangeBetween(const QString& before, const QString& after, int caret)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    // The end may not reach back into the start already counted. For "ee" becoming "eee" the start
    // takes both units of the shorter text; counting two more from the end would give an added
    // length of -1.
    qsizetype sameEnd = 0;
    while (sameEnd < shorter - same && before[before.size() - 1 - sameEnd] == after[after.size() - 1 - sameEnd])
        ++sameEnd;
    const int removed = int(before.size() - same - sameEnd);
    const int added = int(after.size() - same - sameEnd);
    // The change can slide one place to the left as long as the unit it takes in at its front
    // equals the one it gives up at its back, in the old text for what was removed and in the new
    // text for what was added. `first` ends up as the earliest place that explains both texts.
    qsizetype first = same;
    while (first > 0 && (removed > 0 || added > 0) && (removed == 0 || before[first - 1] == before[first - 1 + removed])
           && (added == 0 || after[first - 1] == after[first - 1 + added]))
        --first;
    int position = int(same);
    // After typing or pasting, the caret stands behind the new text, so the change began `added`
    // units before it. A caret outside the possible places says nothing, and the latest place
    // stands.
    const int caretStart = caret - added;
    if (caretStart >= first && caretStart <= same)
        position = caretStart;
    return {position, removed, added};
}

/// A coding, memo or link as the walk expects it: where it lies, and the
/// fields a command gave it.
struct Expected {
    qint32 start = 0;
    qint32 finish = 0;  ///< a memo: its position again
    // The item stays in its map while the edit is unsaved, so that an undo can bring it back and
    // Check can tell a wanted loss from an unwanted one.
    bool deleted = false;
    qint32 partner = 0; ///< a link's other end, which goes with it
    bool waits = false;    ///< a link's end whose partner is still to come
    bool address = false;  ///< a link to an address, which has no partner
    // The comment, the weight and the title stay empty or 0 until a command sets them; Check
    // compares them with the store only after that.
    QString comment;
    qint32 weight = 0;
    QString title;      ///< a memo's
};

Expected At(qint32 start, qint32 finish)
{
    Expected item;
    item.start = start;
    item.finish = finish;
    return item;
}

// How each kind follows a change of the text. A change that keeps the
// length moves nothing. Otherwise what is removed goes first: an item all
// inside it goes, one that overlaps it shrinks, one after it moves back;
// then what is added: an item from there on moves, a coding that holds the
// place or ends at it grows (a link only one that holds it inside).

void FollowRemoval(Expected& item, int from, int to)
{
    const int removed = to - from;
    // With units 10 to 20 removed, an item at 2-8 stays. One at 12-18 goes, 5-15 becomes 5-10,
    // 15-25 becomes 10-15, and 30-40 becomes 20-30.
    if (item.finish < from)
        return;
    if (from <= item.start && item.finish <= to) {
        // The places are left as they were: later changes pass over a deleted item, and an undo
        // takes its places from the recorded step.
        item.deleted = true;
        return;
    }
    if (item.start < from)
        item.finish = item.finish <= to ? from : item.finish - removed;
    else if (item.start <= to)
        item.start = from, item.finish -= removed;
    else
        item.start -= removed, item.finish -= removed;
}

// Text inserted at the end of a coding joins it; a link takes in only what
// is inserted strictly inside it.
void FollowExtent(Expected& item, const Change& change, bool growsAtItsEnd)
{
    if (item.deleted || change.removed == change.added)
        return;
    // The removal has to come first, because the insertion is measured on what it leaves. Take 3
    // units at 10 replaced by 5, with an item at 8-13. The removal shrinks it to 8-10, so it now
    // ends at the place of the insertion. A coding grows to 8-15, while a link stays at 8-10.
    if (change.removed > 0)
        FollowRemoval(item, change.position, change.position + change.removed);
    if (item.deleted || change.added == 0)
        return;
    // Text inserted exactly at the start of an item does not join it: the whole item moves behind
    // the new text.
    if (item.start >= change.position)
        item.start += change.added, item.finish += change.added;
    else if (item.finish > change.position || (growsAtItsEnd && item.finish == change.position))
        item.finish += change.added;
}

// An edit never deletes a memo. One inside the removed text falls back to where the removal began,
// and is then pushed on by whatever was added there. With 5 units at 10 replaced by 2, a memo at
// 12 goes to 10 and then to 12 again.
void FollowMemo(Expected& item, const Change& change)
{
    if (change.removed == change.added)
        return;
    const int from = change.position;
    const int to = from + change.removed;
    // A reference, so that the steps below write the item's start; `finish` is brought level at
    // the end.
    qint32& pos = item.start;
    if (change.removed > 0 && pos > from)
        pos = pos < to ? from : pos - change.removed;
    if (change.added > 0 && pos >= from)
        pos += change.added;
    item.finish = pos;
}

/// KORVAN_EDIT_WALK_TRACE set: each step on the error stream, for triage.
bool Tracing()
{
    static const bool on = qEnvironmentVariableIsSet("KORVAN_EDIT_WALK_TRACE");
    return on;
}

void Trace(const QString& line)
{
    // The line has been put together by the caller even when tracing is off, which is why the long
    // traces ask Tracing() first.
    if (Tracing())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Makes paragraph ends and table marks visible in messages. Each of them becomes exactly one
// character, so positions counted in the shown string are still those of the text.
QString Shown(const QString& text)
{
    QString shown = text;
    shown.replace(u'\r', u'|').replace(QChar(0x0007), u'#');
    shown.replace(QChar(0xFFF9), QStringLiteral("[")).replace(QChar(0xFFFB), QStringLiteral("]"));
    return shown;
}

/// A text without its paragraph ends and the marks of tables.
QString WordsOf(QString text)
{
    text.removeIf([](QChar c) {
        return c == u'\r' || c == QChar(0x0007) || c == QChar(0xFFF9) || c == QChar(0xFFFB);
    });
    return text;
}

/// Whether a stretch of the text touches a table: a mark of one in it or
/// beside it.
bool InATable(const QString& text, qint32 start, qint32 finish)
{
    const auto mark = [](QChar c) { return c == QChar(0x0007) || c == QChar(0xFFF9) || c == QChar(0xFFFB); };
    for (qint32 i = std::max(0, start - 1); i < std::min<qint32>(qint32(text.size()), finish + 1); ++i)
        if (mark(text[i]))
            return true;
    return false;
}

// Drives a real main frame on a small project and keeps its own reckoning of the text, codings,
// memos and links beside it. Build makes the two agree, Follow moves the reckoning with each
// change of the text, and Check holds it against the store and the browser once an edit is stored.
// The reckoning never takes its places from the browser's own tracking of edits; otherwise an
// error there would confirm itself.
class Walker {
public:
    // The tally is kept by reference and counted up as the walk goes, so it has to outlive the
    // walker.
    Walker(const QString& folder, editwalk::Tally& tally) : m_folder(folder), m_tally(tally) {}
    ~Walker()
    {
        // The frame works on the document, so it goes before the database is closed. The clipboard
        // is emptied last, so that a plain paste in the next walk does not depend on what this one
        // left there.
        m_frame.reset();
        m_doc.CloseDatabase();
        QApplication::clipboard()->clear();
    }
    QStringList Run(Choices& choices);

private:
    bool Build();
    CSideColumnG& Text() { return *m_frame->BrowserWindow()->TextControl(); }
    TextCoderWindow& Browser() { return *m_frame->BrowserWindow(); }
    TopicDatabase& Db() { return StoreAccess::Writable(m_doc); }
    // Faults are collected rather than raised at once, so that one Check can report everything it
    // finds. Step 0 stands for what happens before the first choice of the input.
    void Fault(const QString& what) { m_faults.append(QStringLiteral("step %1: %2").arg(m_step).arg(what)); }
    bool Editing() { return Browser().IsEditMode(); }
    void EditTextCommand();
    void Settle();

    int PickPosition(Choices& choices);
    void Edit(Choices& choices);
    void OvertypeALetter(Choices& choices);
    void Command(Choices& choices);
    void DropCode(Choices& choices);
    void Paste(QMimeData* data);
    qint32 PickCoding(Choices& choices, bool alsoGone);
    /// The text reported a change while editing: every expected place
    /// follows what changed since the last one.
    void Follow();
    /// Where the walk expects each item and where the browser has it.
    void TracePlaces();
    /// Ctrl+Z, Ctrl+Shift+Z or Undo all edits: every expected place goes
    /// back to where it stood at the step the text's history reached.
    void UndoOrRedo(Choices& choices);
    /// Insert link end, Insert external link or Cancel the waiting link end.
    void LinkCommand(Choices& choices);
    /// The expected places as they stand, for the step the text's history
    /// has reached; the steps after it only a redo reached are gone.
    void RecordStep();
    void Store();
    void Check();

    QString m_folder;
    editwalk::Tally& m_tally;
    fuzzing::QuietMessages m_messages;
    CKorDoc m_doc;
    // Declared after the document whose address it is given, so that it is destroyed first.
    std::unique_ptr<CMainFrame> m_frame;
    qint32 m_story = 0;
    qint32 m_group = 0;
    int m_step = 0;
    int m_drops = 0;
    QString m_text;  ///< the text as it should be stored
    // The three maps are keyed by the ID of the stored row. Codings and links whose text was
    // deleted stay in them, marked, until the next Check removes them.
    QMap<qint32, Expected> m_codings;
    QMap<qint32, Expected> m_memos;
    QMap<qint32, Expected> m_links;
    /// What the text and the places were at each step of the text's undo
    /// history while it is edited.
    struct Step {
        QString text;
        QMap<qint32, Expected> codings;
        QMap<qint32, Expected> memos;
        QMap<qint32, Expected> links;
    };
    // The key is the number of steps the text could undo at that moment, so the number read after
    // an undo or a redo leads straight to the state that should be showing.
    QMap<int, Step> m_history;
    bool m_replaying = false;  ///< an undo or redo of the text is under way
    int m_addresses = 0;
    QStringList m_faults;
};

// Stores the story and its items first and opens the frame on them afterwards. A false result
// means that the project could not be set up, which Run reports in place of walking.
bool Walker::Build()
{
    const QString path = QDir(m_folder).filePath(QStringLiteral("Walk.kv4"));
    std::unique_ptr<ProjectDataEngine> engine = m_doc.CreateProjectFile(path, QStringLiteral("MAIN"));
    if (!engine || !m_doc.OpenProject(std::move(engine), false))
        return false;
    m_group = m_doc.NewDocumentGroupNamed(QStringLiteral("Walk"));
    const QByteArray rtf = StoryRtf();
    m_story = m_doc.NewDocument(m_group, QStringLiteral("Story"), rtf, {});
    if (!m_group || !m_story)
        return false;
    // The items need their positions before there is a browser, so the same RTF is read into a
    // hidden control and measured there. The comparison with the browser's text at the end of
    // Build confirms that these positions hold for what is shown.
    const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
    hidden->StreamInRtf(&rtf, false);
    const QString text = hidden->TextMap().text();
    const ParagraphMap paragraphs = GetParagraphRanges(*hidden);
    const qint32 length = qint32(text.size());
    // Turns a stretch of words into a start and the position after its last unit. "honey in the"
    // begins at 9 and has 12 units, which gives 9-21. Words that are not found give a start of -1,
    // which makes the codings loop give up.
    const auto span = [&text](const Span& s) {
        const qsizetype start = text.indexOf(QString::fromLatin1(s.first));
        const QString last = QString::fromLatin1(s.last);
        const qsizetype end = start < 0 ? -1 : text.indexOf(last, start) + last.size();
        return std::pair<qint32, qint32>(qint32(start), qint32(end));
    };
    int n = 0;
    for (const Span& s : kCodings) {
        CodeRecord code;
        code.name = QStringLiteral("Code %1").arg(++n);
        CodingRecord coding;
        coding.TextID = m_story;
        coding.WordID = m_doc.NewCode(code);
        std::tie(coding.StartChar, coding.FinishChar) = span(s);
        if (coding.WordID <= 0 || coding.StartChar < 0 || coding.FinishChar <= coding.StartChar)
            return false;
        std::tie(coding.StartPara, coding.FinishPara) = ParagraphsOfExtent(coding.StartChar, coding.FinishChar, paragraphs);
        // Check holds every coding to the same two sums after each store. A coding of 12 units in
        // a text of 400 has an Area of 12 and a Coverage of 3.
        coding.Area = coding.FinishChar - coding.StartChar;
        coding.Coverage = coding.Area * 100.0 / length;
        TakeCodingSegment(*hidden, coding.StartChar, coding.FinishChar, coding.Text, coding.Preview);
        // The call also fills in the ID of the new row, under which the walk keeps the coding from
        // here on.
        qint32 action = -1;
        bool written = false;
        m_doc.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
        if (!written || coding.ID <= 0)
            return false;
        m_codings.insert(coding.ID, At(coding.StartChar, coding.FinishChar));
    }
    for (const char* word : kMemos) {
        const qint32 pos = qint32(text.indexOf(QString::fromLatin1(word)));
        const qint32 memo = m_doc.GetMemosAndLinks().NewDocumentMemo(m_story, 1, pos,
                                                                     ParagraphOfPosition(pos, true, paragraphs));
        if (pos < 0 || memo <= 0)
            return false;
        // A memo has a place but no extent, so both ends hold the same position.
        m_memos.insert(memo, At(pos, pos));
    }
    for (const Span& s : kLinks) {
        LinkRecord link;
        link.TextID = m_story;
        std::tie(link.StartChar, link.FinishChar) = span(s);
        // -1 in place of a partner marks a link to an address, and Check expects to find it again
        // in the stored row.
        link.LinkID = -1;
        const QString target = QStringLiteral("https://example.org/%1").arg(m_links.size());
        // The target is stored as the bytes of its UTF-16 units, two for each and no terminator.
        // Check reads it back with LinkTargetText.
        link.Text = QByteArray(reinterpret_cast<const char*>(target.utf16()), target.size() * 2);
        if (!m_doc.GetMemosAndLinks().AddLink(link))
            return false;
        m_links.insert(link.ID, At(link.StartChar, link.FinishChar));
        m_links[link.ID].address = true;
    }
    // The second end pairs with the first, which waits for it.
    for (const Span& s : kLinkEnds) {
        LinkRecord link;
        link.TextID = m_story;
        std::tie(link.StartChar, link.FinishChar) = span(s);
        // An end keeps the rich text it stands on, as the browser stores it.
        hidden->StreamOutRange(&link.Text, link.StartChar, link.FinishChar,
                               RtfOutOption::Selection | RtfOutOption::WithObjects);
        if (!m_doc.GetMemosAndLinks().AddLink(link))
            return false;
        m_links.insert(link.ID, At(link.StartChar, link.FinishChar));
        // Only the second end comes back with a partner. The tie is entered on both sides, because
        // Follow has to find the other end from whichever one loses its words.
        if (link.LinkID > 0) {
            m_links[link.ID].partner = link.LinkID;
            m_links[link.LinkID].partner = link.ID;
        }
    }
    // Made once all rows are stored, so that opening the document shows the finished set of items.
    // The walk sends key presses to the text, which is why it waits for the window to be exposed.
    m_frame = std::make_unique<CMainFrame>(nullptr, &m_doc);
    m_frame->resize(1000, 700);
    m_frame->show();
    if (!QTest::qWaitForWindowExposed(m_frame.get()) || !m_frame->BrowserWindow()
        || !m_doc.SetOpenDocument(m_story, OpenMode::ActiveTab) || Browser().GetShownDocument() != m_story)
        return false;
    // Taken before Follow is connected: the first change needs a text to be compared with. The
    // frame is the context of the connection, so the connection ends with it.
    m_text = Text().TextMap().text();
    // Each change as the text reports it, after the browser has followed it.
    QObject::connect(Text().document(), &QTextDocument::contentsChange, m_frame.get(), [this] { Follow(); });
    // Recorded as a fault and not as a failed build. Run then makes no step, since the positions
    // measured above would not fit the text on screen.
    if (m_text != text)
        Fault(QStringLiteral("the browser shows %1 of the stored %2").arg(Shown(m_text), Shown(text)));
    return true;
}

// Finishes the pending layout and then handles the waiting events, so that the walk reads the
// state a command leads to and not one halfway there.
void Walker::Settle()
{
    Browser().FlushLayout();
    QCoreApplication::processEvents();
}

// The command is a switch: it starts editing when that is off, and stores and ends it when it is
// on. Callers therefore look at Editing() before or after the call, and an extra call would turn
// the mode the wrong way.
void Walker::EditTextCommand()
{
    m_frame->Commands().Execute(FormatCommand::EditText);
    Settle();
    // Editing begins with no undo history.
    m_history.clear();
    if (Editing())
        RecordStep();
}

void Walker::RecordStep()
{
    // After an undo from step 5 to step 3, a new change reaches step 4. The entry for 5 can no
    // longer be reached and is dropped, and the one for 4 is overwritten. Overwriting also serves
    // typing that the text merges into one undo step: the number stays and the entry takes the
    // latest state.
    const int step = Text().document()->availableUndoSteps();
    while (!m_history.isEmpty() && m_history.lastKey() > step)
        m_history.erase(std::prev(m_history.end()));
    m_history.insert(step, {m_text, m_codings, m_memos, m_links});
}

int Walker::PickPosition(Choices& choices)
{
    const int length = int(m_text.size());
    // Mostly a place where something starts or ends, or a table's mark.
    if (choices.Pick(3) != 0) {
        // The picked place is moved by -1, 0 or +1, so that edits fall just before, on and just
        // after the borders where items shrink, grow or move. A border at 22 gives 21, 22 or 23;
        // the clamp keeps the ends of the text within it.
        QList<int> places = {0, length};
        for (const auto* items : {&m_codings, &m_memos, &m_links})
            for (const Expected& item : *items)
                if (!item.deleted)
                    places << item.start << item.finish;
        for (int i = 0; i < length; ++i)
            if (m_text[i] == QChar(0x0007) || m_text[i] == u'\r')
                places << i;
        const int place = places.value(choices.Pick(int(places.size())));
        return std::clamp(place + choices.Pick(3) - 1, 0, length);
    }
    // Two bytes reach past position 255, where a single one would stop. The remainder is by length
    // + 1 because the caret may also stand behind the last unit. When the input has run out, the
    // choice above leads here and the result is 0.
    return (choices.Pick(256) * 256 + choices.Pick(256)) % (length + 1);
}

void Walker::Paste(QMimeData* data)
{
    // The clipboard takes ownership of the data, so callers must not delete or reuse it. Pasting
    // through the key runs the control's own handling, as it does for a user.
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(&Text(), Qt::Key_V, Qt::ControlModifier);
}

void Walker::Edit(Choices& choices)
{
    const int from = PickPosition(choices);
    // Often a caret only; a selection reaches over up to a few hundred units.
    const int to = choices.Pick(3) == 0 ? from : PickPosition(choices);
    Text().setFocus();
    Text().SetSel(std::min(from, to), std::max(from, to));
    // Ten actions, of which typing has two. The editing keys act on the selection, or at the caret
    // when `from` and `to` are equal.
    const int action = choices.Pick(10);
    Trace(QStringLiteral("step %1: edit %2 at %3-%4").arg(m_step).arg(action).arg(from).arg(to));
    switch (action) {
    case 0:
    case 1: {
        // The letters occur all over the story, "e" and "b" above all in "bees". Typed beside
        // their like they give changes that could lie at several places, which is the case
        // ChangeBetween settles by the caret.
        static const QString letters = QStringLiteral("eebs .");
        QString typed;
        // Picks of 0, 1 and 2 give one, two and three characters.
        for (int i = choices.Pick(3); i >= 0; --i)
            typed += letters[choices.Pick(int(letters.size()))];
        QTest::keyClicks(&Text(), typed);
        break;
    }
    case 2: QTest::keyClick(&Text(), Qt::Key_Delete); break;
    case 3: QTest::keyClick(&Text(), Qt::Key_Backspace); break;
    case 4: QTest::keyClick(&Text(), Qt::Key_X, Qt::ControlModifier); break;
    case 5: {
        auto* data = new QMimeData;
        data->setText(kPlain);
        Paste(data);
        break;
    }
    case 6: {
        auto* data = new QMimeData;
        // Rich text is the only format offered, so there is no plain text for the paste to fall
        // back on.
        data->setData(QStringLiteral("text/rtf"), kPastedParagraphs);
        Paste(data);
        break;
    }
    case 7: {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/rtf"), kPastedTable);
        Paste(data);
        break;
    }
    case 8: QTest::keyClick(&Text(), Qt::Key_Return); break;
    default:
        // What was cut or copied from the text itself.
        QTest::keyClick(&Text(), Qt::Key_V, Qt::ControlModifier);
        break;
    }
    Settle();
}

// Replaces one letter by another, so the length stays the same and no item may move.
void Walker::OvertypeALetter(Choices& choices)
{
    const int length = int(m_text.size());
    int at = PickPosition(choices);
    // Moves on to the next letter, so that a paragraph end or a table's mark is never typed over.
    // If there is none up to the end of the text, the step does nothing.
    while (at < length && !m_text[at].isLetter())
        ++at;
    if (at >= length)
        return;
    Text().setFocus();
    Text().SetSel(at, at + 1);
    Trace(QStringLiteral("step %1: a letter typed over at %2").arg(m_step).arg(at));
    // An "x" is replaced by "y", since typing the same letter again would leave the text
    // unchanged.
    QTest::keyClicks(&Text(), m_text[at] == u'x' ? QStringLiteral("y") : QStringLiteral("x"));
    Settle();
}

// Runs inside the text's change signal, so once for each reported change and not once for each key
// press. It compares the whole text with the last one it knew and does not rely on the numbers in
// the signal.
void Walker::Follow()
{
    const QString& before = m_text;
    const QString after = Text().TextMap().text();
    // Outside editing, the text also changes when the browser loads it. During an undo or a redo
    // the places come from the recorded step, and following the change as well would move them
    // twice.
    if (!Editing() || m_replaying)
        return;
    // The signal also comes for changes of format, which leave the characters alone. They can
    // still add an undo step, and UndoOrRedo must find that step in the history.
    if (after == before) {
        RecordStep();
        return;
    }
    ++m_tally.edits;
    // The document and the text map count differently, so the caret is converted before it is
    // compared with positions of the map.
    const int caret = Text().FromDocumentPosition(Text().textCursor().position());
    const Change change = ChangeBetween(before, after, caret);
    Trace(QStringLiteral("  %1 units at %2 became %3: \"%4\"; caret %5")
              .arg(change.removed).arg(change.position).arg(change.added)
              .arg(Shown(after.mid(change.position, change.added))).arg(caret));
    if (Tracing())
        Trace(QStringLiteral("  before %1\n  after  %2").arg(Shown(before), Shown(after)));
    for (Expected& coding : m_codings)
        FollowExtent(coding, change, true);
    for (Expected& memo : m_memos)
        FollowMemo(memo, change);
    for (Expected& link : m_links)
        FollowExtent(link, change, false);
    // A second pass, after all links have moved, because the partner may come later in the map
    // than the link that depends on it. A partner of 0 matches no key and is passed over.
    for (Expected& link : m_links) {
        const auto partner = m_links.constFind(link.partner);
        if (partner != m_links.cend() && partner->deleted)
            link.deleted = true;
    }
    // Only now may the text be replaced: `before` refers to this same string, and everything above
    // compares with the old one. The step is recorded afterwards, so that it holds the new text
    // together with the new places.
    m_text = after;
    RecordStep();
    if (Tracing())
        TracePlaces();
}

void Walker::TracePlaces()
{
    QStringList places;
    for (auto it = m_codings.cbegin(); it != m_codings.cend(); ++it)
        places.append(it->deleted ? QStringLiteral("%1 gone").arg(it.key())
                                  : QStringLiteral("%1 %2-%3").arg(it.key()).arg(it->start).arg(it->finish));
    for (auto it = m_memos.cbegin(); it != m_memos.cend(); ++it)
        places.append(QStringLiteral("m%1 %2").arg(it.key()).arg(it->start));
    Trace(QStringLiteral("  expected ") + places.join(QStringLiteral(", ")));
    QStringList browser;
    // An entry such as 12:-3+5 is an edit at 12 that took three units and put in five. The stripes
    // that follow show the row's ID, its extent and its edit flags.
    for (const TextEdit& edit : Browser().TextEdits())
        browser.append(QStringLiteral("%1:-%2+%3").arg(edit.position).arg(edit.removed).arg(edit.added));
    for (int i = 0; i < Browser().GetStripeCount(); ++i) {
        const StripeItem& stripe = Browser().StripeAt(i);
        browser.append(QStringLiteral("%1 %2-%3/%4").arg(stripe.row.ID).arg(stripe.row.StartChar).arg(stripe.row.FinishChar).arg(stripe.editFlags));
    }
    Trace(QStringLiteral("  browser ") + browser.join(QStringLiteral(", ")));
}

qint32 Walker::PickCoding(Choices& choices, bool alsoGone)
{
    QList<qint32> keys;
    for (auto it = m_codings.cbegin(); it != m_codings.cend(); ++it)
        if (alsoGone || !it->deleted)
            keys.append(it.key());
    // Gives 0 when no coding is left, which the caller takes as nothing to do.
    return keys.value(choices.Pick(int(keys.size())), 0);
}

// Gives a command to the document while the edit is still unsaved. What the command sets is noted
// in the expected item, and the next Check tells whether it survived the write-back of the edit.
void Walker::Command(Choices& choices)
{
    // A coding the edit deleted is still stored until the edit is.
    const qint32 coding = PickCoding(choices, true);
    if (coding == 0)
        return;
    Expected& expected = m_codings[coding];
    ++m_tally.commands;
    const int command = choices.Pick(5);
    Trace(QStringLiteral("step %1: command %2 on coding %3").arg(m_step).arg(command).arg(coding));
    switch (command) {
    case 0: {
        const QString comment = QStringLiteral("Note %1").arg(m_step);
        if (m_doc.ReplaceComment(ObjectKind::Codings, coding, comment))
            expected.comment = comment;
        else
            Fault(QStringLiteral("the comment of coding %1 was refused").arg(coding));
        break;
    }
    case 1: {
        // Weights run from 1 to 100, so 0 stays free to mean that none was set. Picking the weight
        // the coding already has sends no command.
        const qint32 weight = 1 + choices.Pick(100);
        if (weight != expected.weight && !m_doc.SetCodingWeight(coding, weight))
            Fault(QStringLiteral("the weight of coding %1 was refused").arg(coding));
        expected.weight = weight;
        break;
    }
    case 2: {
        // The code's colour goes to each of its codings.
        const qint32 code = m_doc.GetQueries().IntValue(ObjectKind::Codings, coding, CodingField::Code);
        if (!m_doc.SetItemColor(ObjectKind::Codes, code, 1 + choices.Pick(12)))
            Fault(QStringLiteral("the colour of code %1 was refused").arg(code));
        break;
    }
    case 3: {
        const QList<qint32> memos = m_memos.keys();
        MemoEdit edit;
        edit.ID = memos.value(choices.Pick(int(memos.size())));
        edit.Parts = MemoEdit::TitlePart;
        edit.Title = QStringLiteral("Memo %1").arg(m_step);
        if (!m_doc.GetMemosAndLinks().StoreMemo(edit))
            Fault(QStringLiteral("the title of memo %1 was refused").arg(edit.ID));
        m_memos[edit.ID].title = edit.Title;
        break;
    }
    default:
        if (!m_doc.DeleteCodings({coding}))
            Fault(QStringLiteral("coding %1 was not deleted").arg(coding));
        // Taken out of the map for good, unlike a coding lost to an edit, which is only marked. An
        // undo of the text goes through the items still in the map and so does not bring this one
        // back.
        m_codings.remove(coding);
        break;
    }
    Settle();
}

void Walker::DropCode(Choices& choices)
{
    const int from = PickPosition(choices);
    const int to = PickPosition(choices);
    if (from == to)
        return;
    Text().SetSel(std::min(from, to), std::max(from, to));
    // The pieces of the selection (table cells) are coded apart.
    QList<std::pair<qint32, qint32>> pieces;
    // The selection is asked for piece by piece until there is none left. A selection over two
    // cells gives two pieces, and the drop is expected to make one coding for each.
    qint32 page, start, end, x1, x2, isText;
    for (int i = 0; Browser().GetSelection(page, start, end, x1, x2, isText, i); ++i)
        if (end > start)
            pieces.append({start, end});
    if (pieces.isEmpty())
        return;
    CodeRecord record;
    // A fresh code for each drop: every coding found under it afterwards must come from this drop.
    record.name = QStringLiteral("Dropped %1").arg(++m_drops);
    const qint32 code = m_doc.NewCode(record);
    if (code <= 0)
        return;
    ++m_tally.commands;
    Trace(QStringLiteral("step %1: drop of code %2 on %3-%4").arg(m_step).arg(code).arg(from).arg(to));
    // Remembered now, because the drop itself ends the editing and the answer afterwards would be
    // a different one.
    const bool editing = Editing();
    // The drop stores the edit first.
    Browser().OnDrop(ObjectKind::Codes, code, Text().viewport()->mapToGlobal(QPoint(5, 5)));
    Settle();
    if (editing) {
        ++m_tally.stores;
        if (Editing())
            Fault(QStringLiteral("the drop left the edit waiting"));
    }
    QList<std::pair<qint32, qint32>> made;
    for (const qint32 key : m_doc.GetQueries().KeysByParent(ObjectKind::Codings, ObjectKind::Codes, code)) {
        const qint32 s = m_doc.GetQueries().IntValue(ObjectKind::Codings, key, CodingField::StartChar);
        const qint32 f = m_doc.GetQueries().IntValue(ObjectKind::Codings, key, CodingField::FinishChar);
        made.append({s, f});
        // Entered before Check runs, which reports any stored coding the walk does not know.
        m_codings.insert(key, At(s, f));
    }
    // The store lists the codings by key and the browser gives the pieces in its own order, so
    // both are sorted before they are compared.
    std::sort(made.begin(), made.end());
    std::sort(pieces.begin(), pieces.end());
    if (made != pieces) {
        QStringList shown;
        for (const auto& [s, f] : std::as_const(made))
            shown.append(QStringLiteral("%1-%2").arg(s).arg(f));
        QStringList wanted;
        for (const auto& [s, f] : std::as_const(pieces))
            wanted.append(QStringLiteral("%1-%2").arg(s).arg(f));
        Fault(QStringLiteral("the drop made %1 of the selection %2").arg(shown.join(u' '), wanted.join(u' ')));
    }
    Check();
    if (!Editing())
        EditTextCommand();
}

// Two of the five choices undo, two redo and one undoes everything. With nothing to undo or redo
// the text stays at its step, and the comparison below still holds.
void Walker::UndoOrRedo(Choices& choices)
{
    const int way = choices.Pick(5);
    Trace(QStringLiteral("step %1: %2").arg(m_step).arg(way < 2   ? QStringLiteral("Ctrl+Z")
                                                          : way < 4 ? QStringLiteral("Ctrl+Shift+Z")
                                                                    : QStringLiteral("Undo all edits")));
    Text().setFocus();
    {
        // Follow stays out of it until the block ends. Settle is inside the block, so that changes
        // reported late are covered too, and the flag is cleared again before the next edit.
        const QScopedValueRollback replaying(m_replaying, true);
        if (way < 2)
            QTest::keyClick(&Text(), Qt::Key_Z, Qt::ControlModifier);
        else if (way < 4)
            QTest::keyClick(&Text(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        else
            m_frame->Commands().Execute(BrowserCommand::UndoAll);
        Settle();
    }
    if (!Editing()) {
        Fault(QStringLiteral("the undo ended the editing"));
        return;
    }
    const int step = Text().document()->availableUndoSteps();
    const auto it = m_history.constFind(step);
    // Follow records every step the text reaches, so a number missing here means that the text's
    // history went somewhere no edit had led.
    if (it == m_history.cend()) {
        Fault(QStringLiteral("the undo reached step %1, which no change reached").arg(step));
        return;
    }
    ++m_tally.undos;
    const QString shown = Text().TextMap().text();
    if (shown != it->text)
        Fault(QStringLiteral("the undo shows %1; step %2 was %3").arg(Shown(shown)).arg(step).arg(Shown(it->text)));
    // The next change is measured against this text. If it kept the text from before the undo, the
    // following edit would seem to contain the undo as well.
    m_text = shown;
    // Places go back; what commands gave or took since stays as they left it.
    const auto restore = [](QMap<qint32, Expected>& items, const QMap<qint32, Expected>& kept) {
        for (auto item = items.begin(); item != items.end(); ++item) {
            const auto was = kept.constFind(item.key());
            if (was == kept.cend())
                continue;
            // Take a coding at 10-20 that was deleted at step 4 and then given a comment. Going
            // back to step 3 returns it to 10-20 and clears the mark, but it keeps the comment.
            // Items the step does not know are left where they are.
            item->start = was->start;
            item->finish = was->finish;
            item->deleted = was->deleted;
        }
    };
    restore(m_codings, it->codings);
    restore(m_memos, it->memos);
    restore(m_links, it->links);
    if (Tracing())
        TracePlaces();
}

void Walker::LinkCommand(Choices& choices)
{
    // 0 to 2 place a link end, 3 links to an address, and 4 cancels the end that waits.
    const int kind = choices.Pick(5);
    const ProjectQueries& queries = m_doc.GetQueries();
    if (kind == 4) {
        // The end the store still holds as waiting, even where the edit
        // deleted its words: the store's first.
        qint32 waiting = 0;
        // The map is ordered by ID, so the search ends at the lowest waiting one.
        for (auto it = m_links.cbegin(); it != m_links.cend() && waiting == 0; ++it)
            if (it->waits)
                waiting = it.key();
        if (waiting == 0)
            return;
        Trace(QStringLiteral("step %1: Cancel the waiting link end %2").arg(m_step).arg(waiting));
        ++m_tally.links;
        m_frame->Commands().Execute(ToolCommand::CancelDocumentLink);
        Settle();
        if (queries.HasRow(ObjectKind::Links, waiting))
            Fault(QStringLiteral("the waiting end %1 was not cancelled").arg(waiting));
        // No Check follows here: cancelling removes the row but leaves the edit unsaved, so the
        // store and the expected text may still differ.
        m_links.remove(waiting);
        return;
    }
    const int from = PickPosition(choices);
    const int to = PickPosition(choices);
    if (from == to)
        return;
    Text().setFocus();
    Text().SetSel(std::min(from, to), std::max(from, to));
    qint32 page, start, end, x1, x2, isText;
    // Only the first piece of the selection counts. In a table the link is thus expected on the
    // first selected cell, not on the whole stretch.
    if (!Browser().GetSelection(page, start, end, x1, x2, isText, 0) || end <= start)
        return;
    const bool address = kind == 3;
    // The command gives no ID back. The new link is found as the key that was not in this list
    // before.
    const QList<qint32> before = queries.KeysByParent(ObjectKind::Links, ObjectKind::Documents, m_story);
    Trace(QStringLiteral("step %1: %2 at %3-%4")
              .arg(m_step).arg(address ? QStringLiteral("an address link") : QStringLiteral("a link end"))
              .arg(start).arg(end));
    ++m_tally.links;
    const bool editing = Editing();
    const QString target = QStringLiteral("https://example.org/walk%1").arg(++m_addresses);
    if (address) {
        // The address reaches the command through the clipboard. It stays there, so a later plain
        // paste can put it into the text.
        QApplication::clipboard()->setText(target);
        m_frame->Commands().Execute(ToolCommand::InsertExternalLink);
    } else {
        m_frame->Commands().Execute(ToolCommand::InsertDocumentLink);
    }
    Settle();
    if (editing) {
        // The link is made on the text as stored: the edit is stored first.
        ++m_tally.stores;
        if (Editing())
            Fault(QStringLiteral("the link left the edit waiting"));
    }
    QList<qint32> made;
    for (const qint32 key : queries.KeysByParent(ObjectKind::Links, ObjectKind::Documents, m_story))
        if (!before.contains(key))
            made.append(key);
    if (made.size() != 1) {
        Fault(QStringLiteral("the link command made %1 links").arg(made.size()));
        return;
    }
    // An end pairs with the first end still waiting once the edit is
    // stored: one whose words the edit deleted waits no more.
    Expected link = At(start, end);
    link.address = address;
    if (!address) {
        // If end 7 waits and 9 is the new one, each becomes the other's partner and neither waits
        // any longer. If no live end waits, the new one begins to wait itself.
        for (auto it = m_links.begin(); it != m_links.end() && link.partner == 0; ++it) {
            if (!it->waits || it->deleted)
                continue;
            it->waits = false;
            it->partner = made.first();
            link.partner = it.key();
        }
        link.waits = link.partner == 0;
    }
    m_links.insert(made.first(), link);
    Check();
    if (!Editing())
        EditTextCommand();
}

// Ends the editing through the same command that starts it, which also clears the undo history. A
// store that was refused shows in Editing() still being true, and the messages collected so far go
// into the fault.
void Walker::Store()
{
    Trace(QStringLiteral("step %1: store").arg(m_step));
    EditTextCommand();
    ++m_tally.stores;
    if (Editing())
        Fault(QStringLiteral("Edit text off left the text editable: %1").arg(m_messages.texts.join(u' ')));
    Check();
}

// Compares store, browser and expectation, and is meant for moments when no edit is waiting. It
// also clears the deleted codings and links from the maps, so that the walk goes on with just what
// is stored.
void Walker::Check()
{
    const ProjectQueries& queries = m_doc.GetQueries();
    QString stored;
    // The stored RTF is read through a hidden control, which gives text in the same units as the
    // browser's. If the row or its text cannot be read, `stored` stays empty and the comparison
    // reports it.
    if (RowBuffer row; Db().ReadRow(ObjectKind::Documents, m_story, row, true)) {
        FieldValue value;
        if (row.GetFieldValue(DocumentField::Text, value) && value.GetBlob()) {
            const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
            hidden->StreamInRtf(value.GetBlob(), false);
            stored = hidden->TextMap().text();
        }
    }
    if (stored != m_text)
        Fault(QStringLiteral("stored text %1, shown %2").arg(Shown(stored), Shown(m_text)));
    const qint32 size = queries.IntValue(ObjectKind::Documents, m_story, DocumentField::Size);
    if (size != stored.size())
        Fault(QStringLiteral("Size %1 of a text of %2").arg(size).arg(stored.size()));
    const QString shown = Text().TextMap().text();
    if (shown != stored)
        Fault(QStringLiteral("after the store the browser shows %1").arg(Shown(shown)));

    // Every coding of the text: within it, its share its extent, its
    // paragraphs those shown; the walk's own where they were moved to.
    const QList<qint32> codings = queries.KeysByParent(ObjectKind::Codings, ObjectKind::Documents, m_story);
    for (const qint32 key : codings) {
        const qint32 s = queries.IntValue(ObjectKind::Codings, key, CodingField::StartChar);
        const qint32 f = queries.IntValue(ObjectKind::Codings, key, CodingField::FinishChar);
        const QString label = QStringLiteral("coding %1 at %2-%3").arg(key).arg(s).arg(f);
        // A coding may end exactly at the size of the text, since its finish is the position after
        // its last unit. An empty one is a fault: the edit should have deleted it.
        if (s < 0 || f > size || f <= s)
            Fault(label + QStringLiteral(" lies outside the text of %1").arg(size));
        const qint32 area = queries.IntValue(ObjectKind::Codings, key, CodingField::Area);
        // No share can be -1, so a row or a field that could not be read is reported as a wrong
        // coverage.
        double coverage = -1;
        if (RowBuffer row; Db().ReadRow(ObjectKind::Codings, key, row, false))
            if (FieldValue value; row.GetFieldValue(CodingField::Coverage, value))
                coverage = value.GetReal();
        const double share = size > 0 ? (f - s) * 100.0 / size : 0.0;
        // The share is a fraction that may have been computed along another path, so it is
        // compared with a small tolerance; the Area has to match exactly.
        if (area != f - s || std::abs(coverage - share) > 1e-9)
            Fault(label + QStringLiteral(" stores Area %1, Coverage %2").arg(area).arg(coverage));
        // The paragraphs are worked out afresh from the text now shown, because an edit before a
        // coding can change their numbers without touching its words.
        const auto [first, last] = Browser().CodingParagraphs(s, f);
        const qint32 startPara = queries.IntValue(ObjectKind::Codings, key, CodingField::StartPara);
        const qint32 finishPara = queries.IntValue(ObjectKind::Codings, key, CodingField::FinishPara);
        if (startPara != first || finishPara != last || startPara > finishPara)
            Fault(label + QStringLiteral(" stores paragraphs %1-%2, shown %3-%4")
                              .arg(startPara).arg(finishPara).arg(first).arg(last));
        const auto it = m_codings.constFind(key);
        if (it == m_codings.cend()) {
            Fault(label + QStringLiteral(" was not expected"));
            continue;
        }
        if (it->deleted) {
            Fault(label + QStringLiteral(" is stored; its text was deleted"));
            continue;
        }
        if (s != it->start || f != it->finish)
            Fault(label + QStringLiteral(" covers \"%1\"; expected %2-%3 \"%4\"")
                              .arg(Shown(stored.mid(s, f - s)))
                              .arg(it->start).arg(it->finish)
                              .arg(Shown(m_text.mid(it->start, it->finish - it->start))));
        if (!it->comment.isEmpty() && queries.FieldText(ObjectKind::Codings, key, CodingField::Comment) != it->comment)
            Fault(label + QStringLiteral(" lost its comment"));
        if (it->weight != 0 && queries.IntValue(ObjectKind::Codings, key, CodingField::Weight) != it->weight)
            Fault(label + QStringLiteral(" lost its weight"));
    }
    for (auto it = m_codings.begin(); it != m_codings.end();) {
        // A missing coding is a fault only where the walk did not expect it to go. The entry is
        // erased in either case, so that the fault is not repeated.
        if (!codings.contains(it.key()) && !it->deleted)
            Fault(QStringLiteral("coding %1 is gone; expected at %2-%3").arg(it.key()).arg(it->start).arg(it->finish));
        it = codings.contains(it.key()) ? std::next(it) : m_codings.erase(it);
    }

    for (auto it = m_memos.cbegin(); it != m_memos.cend(); ++it) {
        const qint32 pos = queries.IntValue(ObjectKind::Memos, it.key(), MemoField::Pos);
        const qint32 paragraph = queries.IntValue(ObjectKind::Memos, it.key(), MemoField::Paragraph);
        // A memo may stand at the very end of the text, so a position equal to the size is valid.
        if (pos != it->start || pos < 0 || pos > size)
            Fault(QStringLiteral("memo %1 at %2; expected at %3").arg(it.key()).arg(pos).arg(it->start));
        if (paragraph != Browser().GetParagraphAt(pos, true, 0, 0))
            Fault(QStringLiteral("memo %1 at %2 stores paragraph %3, shown %4")
                      .arg(it.key()).arg(pos).arg(paragraph).arg(Browser().GetParagraphAt(pos, true, 0, 0)));
        if (!it->title.isEmpty() && queries.FieldText(ObjectKind::Memos, it.key(), MemoField::Title) != it->title)
            Fault(QStringLiteral("memo %1 lost its title").arg(it.key()));
    }

    const QList<qint32> links = queries.KeysByParent(ObjectKind::Links, ObjectKind::Documents, m_story);
    for (auto it = m_links.begin(); it != m_links.end();) {
        const bool there = links.contains(it.key());
        // One comparison covers both errors: a link still stored although its words are gone, and
        // a link gone although its words are there.
        if (there == it->deleted)
            Fault(QStringLiteral("link %1 %2").arg(it.key()).arg(there ? QStringLiteral("is stored; its text was deleted")
                                                                        : QStringLiteral("is gone")));
        if (there) {
            const qint32 s = queries.IntValue(ObjectKind::Links, it.key(), LinkField::StartChar);
            const qint32 f = queries.IntValue(ObjectKind::Links, it.key(), LinkField::FinishChar);
            if (!it->deleted && (s != it->start || f != it->finish))
                Fault(QStringLiteral("link %1 at %2-%3 \"%4\"; expected %5-%6 \"%7\"")
                          .arg(it.key()).arg(s).arg(f).arg(Shown(stored.mid(s, f - s)))
                          .arg(it->start).arg(it->finish).arg(Shown(m_text.mid(it->start, it->finish - it->start))));
            if (s < 0 || f > size || f < s)
                Fault(QStringLiteral("link %1 at %2-%3 lies outside the text of %4").arg(it.key()).arg(s).arg(f).arg(size));
            const qint32 partner = queries.IntValue(ObjectKind::Links, it.key(), LinkField::LinkID);
            // An address link holds -1, a paired end the ID of the other one, and an end still
            // waiting 0.
            const qint32 expected = it->address ? -1 : it->partner;
            if (!it->deleted && partner != expected)
                Fault(QStringLiteral("link %1 names %2 as its partner; expected %3").arg(it.key()).arg(partner).arg(expected));
            // An end's Text is the words it marks; a link to an address
            // keeps its target.
            FieldValue value;
            RowBuffer row;
            QString words;
            if (!it->deleted && Db().ReadRow(ObjectKind::Links, it.key(), row, true)
                && row.GetFieldValue(LinkField::Text, value) && value.GetBlob()) {
                if (it->address) {
                    words = LinkTargetText(*value.GetBlob());
                    if (!words.startsWith(QStringLiteral("https://example.org/")))
                        Fault(QStringLiteral("link %1 lost its target: %2").arg(it.key()).arg(words));
                } else {
                    const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
                    hidden->StreamInRtf(value.GetBlob(), false);
                    words = hidden->TextMap().text();
                    // The rich text of a stretch in a table holds its rows
                    // whole: only an end outside tables is compared.
                    const QString covered = stored.mid(s, f - s);
                    if (!InATable(stored, s, f) && WordsOf(words) != WordsOf(covered))
                        Fault(QStringLiteral("link %1 at %2-%3 \"%4\" holds the Text \"%5\"")
                                  .arg(it.key()).arg(s).arg(f).arg(Shown(stored.mid(s, f - s)), Shown(words)));
                }
            }
        }
        it = there ? std::next(it) : m_links.erase(it);
    }
    // What is shown is what is stored.
    for (int i = 0; i < Browser().GetLinkCount(); ++i) {
        const LinkItem& link = Browser().LinkAt(i);
        const auto it = m_links.constFind(link.row.ID);
        // The loop above has already erased the links that are gone, so an ID missing from the map
        // here is one the browser should have dropped.
        if (it == m_links.cend() || !link.Live())
            Fault(QStringLiteral("the browser shows link %1, which is not stored").arg(link.row.ID));
        else if (link.row.StartChar != it->start || link.row.FinishChar != it->finish)
            Fault(QStringLiteral("the browser shows link %1 at %2-%3").arg(link.row.ID).arg(link.row.StartChar).arg(link.row.FinishChar));
    }
    for (int i = 0; i < Browser().GetStripeCount(); ++i) {
        const CodingRecord& stripe = Browser().StripeAt(i).row;
        const auto it = m_codings.constFind(stripe.ID);
        if (it != m_codings.cend() && (stripe.StartChar != it->start || stripe.FinishChar != it->finish))
            Fault(QStringLiteral("the stripe of coding %1 shows %2-%3").arg(stripe.ID).arg(stripe.StartChar).arg(stripe.FinishChar));
    }
}

// Starts editing, then lets the input choose one step after another, and returns the faults, an
// empty list meaning none.
QStringList Walker::Run(Choices& choices)
{
    if (!Build()) {
        m_faults.append(QStringLiteral("the walk's project could not be made: %1").arg(m_messages.texts.join(u' ')));
        return m_faults;
    }
    EditTextCommand();
    if (!Editing())
        return m_faults << QStringLiteral("Edit text did not start editing");
    // The walk stops at the first step with a fault: from there on the expectation and the project
    // differ, and later reports would only repeat it. Every round uses at least one byte, so the
    // loop ends with the input.
    while (choices.More() && m_faults.isEmpty()) {
        ++m_step;
        // Out of 21 values, 0 to 10 edit, 11 to 13 give a command, 14 drops a code, 15 to 17 undo
        // or redo, 18 works on links, and 19 and 20 store. Changing these shares gives every saved
        // input a different meaning.
        const int step = choices.Pick(21);
        if (step < 11) {
            Edit(choices);
        } else if (step < 14) {
            Command(choices);
        } else if (step == 14) {
            DropCode(choices);
        } else if (step < 18) {
            UndoOrRedo(choices);
        } else if (step == 18) {
            LinkCommand(choices);
        } else {
            // Stored as it is, or after a letter typed over another: an
            // edit that keeps the text's length leaves the shares of the
            // codings it did not move as the write-back gives them.
            if (step == 20)
                OvertypeALetter(choices);
            // Store leaves editing off, and the other steps need it on, so it is started again at
            // once.
            Store();
            EditTextCommand();
        }
    }
    // What was edited since the last store would otherwise never be compared.
    if (Editing() && m_faults.isEmpty())
        Store();
    return m_faults;
}

}  // namespace

namespace editwalk {

QStringList Walk(const uint8_t* data, size_t size, const QString& folder, Tally& tally)
{
    Choices choices(data, size);
    // The walker is destroyed when this returns, which closes the frame and the database while the
    // caller's folder still exists.
    Walker walker(folder, tally);
    return walker.Run(choices);
}

}  // namespace editwalk

int FuzzEditWalk(const uint8_t* data, size_t size)
{
    // Comes first, because the walk opens windows and uses the clipboard, which need a running
    // application.
    fuzzing::EnsureEnvironment();
    QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    // The frame keeps its window places in the profile: one of the walk's own.
    const QString profile = std::exchange(g_program.ProfilePath, QDir(folder.path()).filePath(QStringLiteral("KORVAN10.ini")));
    editwalk::Tally tally;
    const QStringList faults = editwalk::Walk(data, size, folder.path(), tally);
    // Put back only once the walk has returned and its frame is gone, and before any fault is
    // reported, so that it is restored even if Fail does not return.
    g_program.ProfilePath = profile;
    for (const QString& fault : faults)
        fuzzing::Fail(kName, fault);
    return 0;
}
