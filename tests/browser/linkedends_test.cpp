// Links whose two ends lie in one text, edited in "Edit text": an edit that
// deletes one end whole takes the link and its partner, stored at the first
// "Edit text" off; every link left covers its own words, moves with the
// next edit and is there after a reopen; the undo of the deletion gives
// both ends back as they were. A store the project refuses leaves the
// browser as it stood, so that the next store writes what it shows. Links
// made while the text is edited lie on their words whatever undo or redo
// follows, and an end waiting for its partner goes when its words do.

#include "app/framehelp.h"
#include "app/toolcommands.h"
#include "browser/browserids.h"
#include "browser/studyframe.h"
#include "common/failingengine.h"
#include "document/codings.h"
#include "document/memosandlinks.h"
#include "document/projectqueries.h"
#include "foundation/linktarget.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/rtf/richeditctrlex.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include <tuple>

namespace {

const QStringList kGarden = {QStringLiteral("The orchard lay behind the southern wall of the old farm."),
                             QStringLiteral("In autumn the fallen pears were gathered into baskets."),
                             QStringLiteral("Grandmother wrote every harvest down in a ledger."),
                             QStringLiteral("Nobody knows where it went.")};

/// The words things are anchored on, each once in the text.
const char* const kFirstPair[] = {"southern wall", "fallen pears"};
const char* const kSecondPair[] = {"baskets", "ledger"};
const char* const kAddressLink = "harvest";
// A coding of Bees inside one of Honey, before the edits.
const char* const kBeesCoding = "orchard";
const char* const kCodings[] = {"The orchard", kBeesCoding, "old farm", "gathered into", "Nobody knows"};
const char* const kMemos[] = {"orchard", "autumn", "Grandmother", "Nobody"};

const QByteArray kTable = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                          "\\trowd\\cellx3000\\cellx6000\\intbl One.\\cell\\intbl Two.\\cell\\row}";

/// What the user does to the first pair in "Edit text".
enum class Step {
    DeleteTheFirstEnd,   // its words and the blank after them
    DeleteTheSecondEnd,
    CutBothEnds,         // from the first end's start to the second end's end
    PasteATableOverAnEnd,
};

struct EndEdit {
    const char* name;
    Step step;
};

void PrintTo(const EndEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

/// The garden text with two pairs of links, a link to an address, codings
/// and memos on it.
class LinkedEnds : public browsertest::StudyFrame {
protected:
    void SetUp() override
    {
        StudyFrame::SetUp();
        ChangeStudy([&](CKorDoc& maker, TopicDatabase& store) {
            const QByteArray rtf = doctest::RtfOf(kGarden);
            garden = AddToStudy(store, QStringLiteral("Garden"), rtf);
            const std::unique_ptr<CRichEditCtrlEx> hidden = CreateHiddenRichEdit();
            hidden->StreamInRtf(&rtf, false);
            const QString stored = hidden->TextMap().text();
            const ParagraphMap paragraphs = GetParagraphRanges(*hidden);
            const auto at = [&](const char* word) {
                const qint32 start = qint32(stored.indexOf(QString::fromLatin1(word)));
                EXPECT_GE(start, 0) << word;
                return start;
            };
            for (const char* word : kCodings) {
                const qint32 start = at(word);
                const qint32 end = start + qint32(qstrlen(word));
                const qint32 key = doctest::AddRow(
                    store, ObjectKind::Codings,
                    {{CodingField::Document, garden}, {CodingField::Code, qstrcmp(word, kBeesCoding) == 0 ? bees : honey},
                     {CodingField::Group, store.GetIntValue(ObjectKind::Documents, garden, DocumentField::GroupID)},
                     {CodingField::StartChar, start}, {CodingField::FinishChar, end},
                     {CodingField::StartPara, ParagraphOfPosition(start, true, paragraphs)},
                     {CodingField::FinishPara, ParagraphOfPosition(end, false, paragraphs)},
                     {CodingField::IsText, 1}, {CodingField::Page, 1}, {CodingField::Area, end - start},
                     {CodingField::Coverage, (end - start) * 100.0 / stored.size()}});
                ASSERT_GT(key, 0);
                words[ObjectKind::Codings].insert(key, QString::fromLatin1(word));
            }
            for (const char* word : kMemos) {
                const qint32 key = maker.GetMemosAndLinks().NewDocumentMemo(
                    garden, 1, at(word), ParagraphOfPosition(at(word), true, paragraphs));
                ASSERT_GT(key, 0);
                words[ObjectKind::Memos].insert(key, QString::fromLatin1(word));
            }
            // The second end of each pair pairs with the first, which waits.
            const auto link = [&](const char* word, qint32 linkId, const QByteArray& target) {
                LinkRecord record;
                record.TextID = garden;
                record.StartChar = at(word);
                record.FinishChar = record.StartChar + qint32(qstrlen(word));
                record.LinkID = linkId;
                record.Text = target;
                EXPECT_TRUE(maker.GetMemosAndLinks().AddLink(record)) << word;
                words[ObjectKind::Links].insert(record.ID, QString::fromLatin1(word));
                return record.ID;
            };
            for (const auto* pair : {kFirstPair, kSecondPair})
                for (int end = 0; end < 2; ++end)
                    link(pair[end], 0, doctest::RtfOf({QString::fromLatin1(pair[end])}));
            const QString address = QStringLiteral("https://example.org/harvest");
            link(kAddressLink, -1, QByteArray(reinterpret_cast<const char*>(address.utf16()), address.size() * 2));
            firstEnd = words[ObjectKind::Links].key(QString::fromLatin1(kFirstPair[0]));
            secondEnd = words[ObjectKind::Links].key(QString::fromLatin1(kFirstPair[1]));
            ASSERT_EQ(store.GetIntValue(ObjectKind::Links, firstEnd, LinkField::LinkID), secondEnd);
            ASSERT_EQ(store.GetIntValue(ObjectKind::Links, secondEnd, LinkField::LinkID), firstEnd);
        });
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&text(), Qt::Key(key), modifiers); }
    int Find(const char* words) { return int(text().TextMap().text().indexOf(QString::fromLatin1(words))); }
    void Select(const char* words, int more = 0) { text().SetSel(Find(words), Find(words) + int(qstrlen(words)) + more); }
    void Do(Step step)
    {
        switch (step) {
        case Step::DeleteTheFirstEnd:
            Select(kFirstPair[0], 1);
            Key(Qt::Key_Delete);
            break;
        case Step::DeleteTheSecondEnd:
            Select(kFirstPair[1], 1);
            Key(Qt::Key_Delete);
            break;
        case Step::CutBothEnds:
            text().SetSel(Find(kFirstPair[0]), Find(kFirstPair[1]) + int(qstrlen(kFirstPair[1])));
            Key(Qt::Key_X, Qt::ControlModifier);
            break;
        case Step::PasteATableOverAnEnd:
            Select(kFirstPair[0]);
            PasteRtf(kTable);
            break;
        }
    }
    /// "Edit text" from the menu, on or off.
    void EditText()
    {
        frametest::ClickMenuCommand(*frame, frametest::kEditMenu, FormatCommand::EditText);
        QCoreApplication::processEvents();
        text().setFocus();
    }
    bool ShownAsLink(qint32 id)
    {
        const int index = browser().FindLinkById(id);
        return index >= 0 && browser().LinkAt(index).Live();
    }
    QString StoredText()
    {
        const QByteArray rtf = doctest::BlobOf(db(), ObjectKind::Documents, garden, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> stored = CreateHiddenRichEdit();
        stored->StreamInRtf(&rtf, false);
        return stored->TextMap().text();
    }
    /// What each coding, memo and link of the garden covers in the stored
    /// text, as "kind word: covered", sorted; a memo the characters from it.
    /// Memos whose words are gone are left out: they stand where the text
    /// after those words begins.
    QStringList Anchored(const QString& stored)
    {
        QStringList anchored;
        const std::tuple<qint32, qint32, qint32, qint32, const char*> kinds[] = {
            {ObjectKind::Codings, CodingField::Document, CodingField::StartChar, CodingField::FinishChar, "coding"},
            {ObjectKind::Memos, MemoField::Document, MemoField::Pos, 0, "memo"},
            {ObjectKind::Links, LinkField::Document, LinkField::StartChar, LinkField::FinishChar, "link"}};
        for (const auto& [topic, documentField, startField, finishField, kind] : kinds) {
            QList<qint32> keys;
            db().GetAllKeys(topic, keys);
            for (const qint32 key : std::as_const(keys)) {
                if (db().GetIntValue(topic, key, documentField) != garden)
                    continue;
                const QString word = words[topic].value(key, QStringLiteral("new"));
                if (topic == ObjectKind::Memos && !stored.contains(word))
                    continue;
                const qint32 start = db().GetIntValue(topic, key, startField);
                const qint32 end = finishField ? db().GetIntValue(topic, key, finishField) : start + qint32(word.size());
                anchored.append(QStringLiteral("%1 %2: %3").arg(QLatin1String(kind), word, stored.mid(start, end - start)));
            }
        }
        anchored.sort();
        return anchored;
    }
    /// The same as it should be: everything whose words are still in the
    /// text on them; the first pair only before it went.
    QStringList Expected(const QString& stored, bool withFirstPair = false)
    {
        QStringList expected;
        const std::pair<qint32, const char*> kinds[] = {
            {ObjectKind::Codings, "coding"}, {ObjectKind::Memos, "memo"}, {ObjectKind::Links, "link"}};
        for (const auto& [topic, kind] : kinds)
            for (auto it = words[topic].cbegin(); it != words[topic].cend(); ++it)
                if (stored.contains(it.value())
                    && (withFirstPair || topic != ObjectKind::Links || (it.key() != firstEnd && it.key() != secondEnd)))
                    expected.append(QStringLiteral("%1 %2: %2").arg(QLatin1String(kind), it.value()));
        expected.sort();
        return expected;
    }
    /// The garden's links as "id start-end".
    QStringList LinkPlaces(int shift = 0)
    {
        QStringList places;
        for (const qint32 key : document.GetQueries().KeysByParent(ObjectKind::Links, ObjectKind::Documents, garden))
            places.append(QStringLiteral("%1 %2-%3")
                              .arg(key)
                              .arg(db().GetIntValue(ObjectKind::Links, key, LinkField::StartChar) + shift)
                              .arg(db().GetIntValue(ObjectKind::Links, key, LinkField::FinishChar) + shift));
        places.sort();
        return places;
    }
    qint32 Size() { return db().GetIntValue(ObjectKind::Documents, garden, DocumentField::Size); }

    qint32 garden = 0;
    qint32 firstEnd = 0;
    qint32 secondEnd = 0;
    QMap<qint32, QMap<qint32, QString>> words;  // by topic and key
};

using EndCase = std::tuple<EndEdit, bool>;  // the edit, and whether Ctrl+Z takes it back

class EndsInOneText : public LinkedEnds, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

// Stored at once, without a refusal: the pair goes whole, as Delete link
// takes it, and what stays covers its words, also after the next edit and a
// reopen. Taken back by Ctrl+Z, every row is as it was.
TEST_P(EndsInOneText, DeletingOneEndTakesThePairAndEverythingElseKeepsItsWords)
{
    const auto& [edit, undone] = GetParam();
    ShowDocument(garden);
    const QStringList rows = RowsOf(garden);
    const QString before = text().TextMap().text();
    ASSERT_EQ(Anchored(before), Expected(before, true));
    EditText();
    ASSERT_TRUE(browser().IsEditMode());
    Do(edit.step);
    ASSERT_NE(text().TextMap().text(), before);
    // The partner stops being shown as a link with the end that went.
    EXPECT_FALSE(ShownAsLink(firstEnd));
    EXPECT_FALSE(ShownAsLink(secondEnd));
    if (undone) {
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(text().TextMap().text(), before);
        EXPECT_TRUE(ShownAsLink(firstEnd));
        EXPECT_TRUE(ShownAsLink(secondEnd));
    }
    messages.texts.clear();
    EditText();
    ASSERT_FALSE(browser().IsEditMode()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(messages.texts, QStringList());
    if (undone) {
        EXPECT_EQ(RowsOf(garden), rows);
        ReopenDocument(garden);
        EXPECT_EQ(RowsOf(garden), rows);
        return;
    }
    const QString stored = StoredText();
    EXPECT_EQ(testutil::ShowControls(stored), testutil::ShowControls(text().TextMap().text()));
    EXPECT_EQ(Size(), stored.size());
    EXPECT_EQ(Anchored(stored), Expected(stored));
    EXPECT_EQ(browser().GetLinkCount(), 3);

    // Eleven units typed at the start move every link left by eleven.
    const QStringList moved = LinkPlaces(11);
    EditText();
    text().SetSel(0, 0);
    QTest::keyClicks(&text(), QStringLiteral("Note added "));
    EditText();
    ASSERT_FALSE(browser().IsEditMode()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(LinkPlaces(), moved);
    const QString typed = StoredText();
    EXPECT_EQ(Anchored(typed), Expected(typed));

    const QStringList kept = RowsOf(garden);
    ReopenDocument(garden);
    EXPECT_EQ(RowsOf(garden), kept);
    EXPECT_EQ(Anchored(text().TextMap().text()), Expected(typed));
    EXPECT_EQ(messages.texts, QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, EndsInOneText,
    ::testing::Combine(::testing::Values(EndEdit{"TheFirstEndDeleted", Step::DeleteTheFirstEnd},
                                         EndEdit{"TheSecondEndDeleted", Step::DeleteTheSecondEnd},
                                         EndEdit{"BothEndsCut", Step::CutBothEnds},
                                         EndEdit{"ATablePastedOverAnEnd", Step::PasteATableOverAnEnd}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<EndCase>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "AndUndone" : "");
    });

namespace {

/// What a walk left in the project.
struct Walked {
    QStringList afterStore;
    QStringList batchUndone;
    QString refusal;   // of the batch's undo
    QString text;
    qint32 size = 0;
    QStringList shown;   // the browser's items after the store
};

class RefusedStores : public LinkedEnds {
protected:
    void SetUp() override
    {
        LinkedEnds::SetUp();
        // Both walks code their batch at one moment: rows compared across
        // walks hold its date.
        document.SetClock([] { return QDateTime(QDate(2026, 12, 1), QTime(9, 0)); });
    }
    /// The project at `file` in a new frame, its writes counted, with the
    /// garden shown.
    testutil::FailingEngine* OpenCounting(const QString& file)
    {
        if (frame)
            frame->close();
        frame.reset();
        document.CloseDatabase();
        auto engine = std::make_unique<testutil::FailingEngine>();
        testutil::FailingEngine* failing = engine.get();
        if (!engine->Open(file) || !document.OpenProject(std::move(engine), false))
            return nullptr;
        ShowFrame();
        if (!document.SetOpenDocument(garden, OpenMode::ActiveTab) || browser().GetShownDocument() != garden)
            return nullptr;
        return failing;
    }
    /// The browser's codings, memos and links as "kind id start-end",
    /// sorted; the deleted ones marked.
    QStringList Shown()
    {
        QStringList shown;
        for (int i = 0; i < browser().GetStripeCount(); ++i) {
            const StripeItem& s = browser().StripeAt(i);
            shown.append(QStringLiteral("coding %1 %2-%3%4").arg(s.row.ID).arg(s.row.StartChar).arg(s.row.FinishChar)
                             .arg(s.Live() ? QString() : QStringLiteral(" deleted")));
        }
        for (int i = 0; i < browser().GetMemoCount(); ++i) {
            const InTextMemoItem& m = browser().MemoAt(i);
            shown.append(QStringLiteral("memo %1 %2").arg(m.row.ID).arg(m.row.Pos));
        }
        for (int i = 0; i < browser().GetLinkCount(); ++i) {
            const LinkItem& l = browser().LinkAt(i);
            shown.append(QStringLiteral("link %1 %2-%3%4").arg(l.row.ID).arg(l.row.StartChar).arg(l.row.FinishChar)
                             .arg(l.Live() ? QString() : QStringLiteral(" deleted")));
        }
        shown.sort();
        return shown;
    }
    /// With the project at `file`: a batch of Bees over the codings of
    /// Honey, the first pair's first end deleted with the coding after it,
    /// "Edit text" off with the write numbered `refused` of the store
    /// refused (none for 0), and off again; then the batch's undo.
    /// `writes` is how many writes the first store asked for.
    void Walk(const QString& file, qint64 refused, Walked& walked, qint64* writes = nullptr)
    {
        testutil::FailingEngine* failing = OpenCounting(file);
        ASSERT_NE(failing, nullptr) << messages.texts.join(u'\n').toStdString();
        QList<qint32> honeyCodings;
        for (auto it = words[ObjectKind::Codings].cbegin(); it != words[ObjectKind::Codings].cend(); ++it)
            if (it.value() != QLatin1String(kBeesCoding))
                honeyCodings.append(it.key());
        ASSERT_GT(document.GetCodings().CodeSegments(honeyCodings, bees, 50).made, 0);
        EditText();
        ASSERT_TRUE(browser().IsEditMode());
        // "southern wall of the old farm": a link's end and a coding whole.
        text().SetSel(Find(kFirstPair[0]), Find("old farm") + 8);
        Key(Qt::Key_Delete);
        const QStringList shown = Shown();
        messages.texts.clear();
        const qint64 first = failing->writes;
        if (refused > 0) {
            failing->failAt = first + refused;
            EditText();
            ASSERT_EQ(messages.texts, QStringList{LoadString(BrowserText::CommitFailed)});
            ASSERT_TRUE(browser().IsEditMode());
            EXPECT_EQ(Shown(), shown) << "the browser as it stood before the refused store";
            messages.texts.clear();
        }
        EditText();
        ASSERT_FALSE(browser().IsEditMode()) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(messages.texts, QStringList());
        if (writes)
            *writes = failing->writes - first;
        walked.afterStore = RowsOf(garden);
        walked.text = StoredText();
        walked.size = Size();
        walked.shown = Shown();
        if (!document.GetCodings().UndoCodingAction(0, &walked.refusal)) {
            ASSERT_FALSE(walked.refusal.isEmpty());
        }
        walked.batchUndone = RowsOf(garden);
    }
};

}  // namespace

// Whichever write of the store the project refuses, the next store writes
// what the same edit stored at once writes: the link and its partner and
// the coding gone, everything else where the edit moved it, the text's
// length, and the undo of a batch coded before the edit still putting back
// what the batch changed.
TEST_F(RefusedStores, AfterARefusedStoreTheNextWritesWhatTheBrowserShows)
{
    const QString pristine = dir.file(QStringLiteral("Pristine.kv4"));
    ASSERT_TRUE(QFile::copy(path, pristine));
    const auto copy = [&](const QString& name) {
        const QString file = dir.file(name);
        EXPECT_TRUE(QFile::copy(pristine, file));
        return file;
    };
    Walked once;
    qint64 writes = 0;
    ASSERT_NO_FATAL_FAILURE(Walk(copy(QStringLiteral("Once.kv4")), 0, once, &writes));
    ASSERT_GT(writes, 2);
    EXPECT_EQ(once.size, once.text.size());
    EXPECT_EQ(Anchored(once.text), Expected(once.text));
    for (const qint64 refused : {qint64(1), writes / 2, writes}) {
        SCOPED_TRACE(refused);
        Walked walked;
        ASSERT_NO_FATAL_FAILURE(Walk(copy(QStringLiteral("Refused%1.kv4").arg(refused)), refused, walked));
        EXPECT_EQ(walked.text, once.text);
        EXPECT_EQ(walked.size, once.size);
        EXPECT_EQ(walked.afterStore, once.afterStore);
        EXPECT_EQ(walked.shown, once.shown);
        EXPECT_EQ(walked.refusal, once.refusal);
        EXPECT_EQ(walked.batchUndone, once.batchUndone);
    }
}

namespace {

/// Words of the garden that new links are made on while the text is edited;
/// none is an anchor yet, and all lie after the first paragraph.
const char* const kNewEnds[] = {"down in", "where it", "knows"};
const QString kTyped = QStringLiteral("Note added ");  // eleven units
const QString kAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");

/// What the user does around the links made in "Edit text", and how the
/// undo or redo then crosses the moment they were made.
enum class Around {
    TypedThenUndone,         // typed at the start; a pair; Ctrl+Z
    DeletedThenAllUndone,    // a stretch deleted; a pair; Edit ▸ Undo all edits
    UndoneTypingRedone,      // typed and undone; a pair; Ctrl+Shift+Z
    AddressAfterTyping,      // typed at the start; a link to an address; Ctrl+Z
    PairThenTypedAndUndone,  // a pair; typed at the start; Ctrl+Z
    PairAtTheEnd,            // letters typed at the end, the last twenty an end; Ctrl+Z
};

struct AroundCase {
    const char* name;
    Around steps;
};

void PrintTo(const AroundCase& around, std::ostream* out)
{
    *out << around.name;
}

class LinksMadeInEditText : public LinkedEnds, public ::testing::WithParamInterface<AroundCase> {
protected:
    bool Editing() { return browser().IsEditMode(); }
    /// "Edit text" on again where a command ended it.
    void KeepEditing()
    {
        if (!Editing())
            EditText();
        ASSERT_TRUE(Editing());
    }
    /// "Edit text" off where the text is still edited: stored without a word.
    void EndEditing()
    {
        messages.texts.clear();
        if (Editing())
            EditText();
        ASSERT_FALSE(Editing()) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(messages.texts, QStringList());
    }
    /// Insert link end by its key, on the words selected.
    void LinkEnd(const QString& words)
    {
        const int at = int(text().TextMap().text().indexOf(words));
        ASSERT_GE(at, 0) << words.toStdString();
        text().SetSel(at, at + int(words.size()));
        made.append(words);
        // The key reaches the frame's command in its active window.
        frame->activateWindow();
        QApplication::setActiveWindow(frame.get());
        text().setFocus();
        Key(Qt::Key_L, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    void LinkEnd(const char* words) { LinkEnd(QString::fromLatin1(words)); }
    void Type(const QString& typed, Qt::Key where)
    {
        text().setFocus();
        Key(where, Qt::ControlModifier);
        QTest::keyClicks(&text(), typed);
    }
    /// The stored text of a link's end, as plain text.
    static QString PlainOf(const QByteArray& rtf)
    {
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        QString plain = edit->TextMap().text();
        while (plain.endsWith(u'\r'))
            plain.chop(1);
        return plain;
    }
    /// Every link the test made, as "words: covered | its Text | paired",
    /// sorted; and every link of the garden within its text.
    QStringList MadeLinks(const QString& stored)
    {
        QStringList links;
        for (const qint32 key : document.GetQueries().KeysByParent(ObjectKind::Links, ObjectKind::Documents, garden)) {
            const qint32 start = db().GetIntValue(ObjectKind::Links, key, LinkField::StartChar);
            const qint32 finish = db().GetIntValue(ObjectKind::Links, key, LinkField::FinishChar);
            EXPECT_TRUE(start >= 0 && start < finish && finish <= Size())
                << "link " << key << " at " << start << "-" << finish << " in a text of " << Size();
            if (words[ObjectKind::Links].contains(key))
                continue;
            const qint32 partner = db().GetIntValue(ObjectKind::Links, key, LinkField::LinkID);
            const QByteArray blob = doctest::BlobOf(db(), ObjectKind::Links, key, LinkField::Text);
            const QString covered = stored.mid(start, finish - start);
            QString state = QStringLiteral("waits");
            if (partner == -1)
                state = LinkTargetText(blob);
            else if (partner > 0 && db().GetIntValue(ObjectKind::Links, partner, LinkField::LinkID) == key)
                state = QStringLiteral("paired");
            links.append(QStringLiteral("%1 | %2").arg(covered, partner == -1 ? state : PlainOf(blob) + u' ' + state));
        }
        links.sort();
        return links;
    }
    /// What was anchored before the test's links were made.
    QStringList AnchoredBefore(const QString& stored)
    {
        QStringList anchored = Anchored(stored);
        anchored.removeIf([](const QString& item) { return item.startsWith(QStringLiteral("link new: ")); });
        return anchored;
    }
    /// The browser's links as "id start-end", sorted, the ones an edit
    /// deleted left out.
    QStringList ShownLinks()
    {
        QStringList shown;
        for (int i = 0; i < browser().GetLinkCount(); ++i) {
            const LinkItem& link = browser().LinkAt(i);
            if (link.Live())
                shown.append(QStringLiteral("%1 %2-%3").arg(link.row.ID).arg(link.row.StartChar).arg(link.row.FinishChar));
        }
        shown.sort();
        return shown;
    }

    QStringList made;  // the words each new link was made on, in turn
};

}  // namespace

// Whatever undo or redo crosses the moment links were made in "Edit text",
// every link stored lies on its own words within the text, its Text those
// words, the pair made still a pair; the browser shows what is stored, and
// a reopen reads the same rows.
TEST_P(LinksMadeInEditText, EveryLinkLiesOnItsWordsAfterTheUndo)
{
    ShowDocument(garden);
    EditText();
    ASSERT_TRUE(Editing());
    const QString target = QStringLiteral("https://example.org/down");
    const QString before = text().TextMap().text();
    switch (GetParam().steps) {
    case Around::TypedThenUndone:
        Type(kTyped, Qt::Key_Home);
        LinkEnd(kNewEnds[0]);
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        LinkEnd(kNewEnds[1]);
        Key(Qt::Key_Z, Qt::ControlModifier);
        break;
    case Around::DeletedThenAllUndone:
        // " lay behind the ": sixteen units that hold nothing anchored.
        text().SetSel(Find(" lay"), Find("southern"));
        Key(Qt::Key_Delete);
        ASSERT_EQ(text().TextMap().text().size(), before.size() - 16);
        LinkEnd(kNewEnds[0]);
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        LinkEnd(kNewEnds[1]);
        if (frametest::MenuOffersEnabled(*frame, frametest::kEditMenu, BrowserCommand::UndoAll))
            frametest::ClickMenuCommand(*frame, frametest::kEditMenu, BrowserCommand::UndoAll);
        break;
    case Around::UndoneTypingRedone:
        Type(kTyped, Qt::Key_Home);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(text().TextMap().text(), before);
        LinkEnd(kNewEnds[0]);
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        LinkEnd(kNewEnds[1]);
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Around::AddressAfterTyping: {
        Type(kTyped, Qt::Key_Home);
        const int at = Find(kNewEnds[0]);
        text().SetSel(at, at + int(qstrlen(kNewEnds[0])));
        made.append(QString::fromLatin1(kNewEnds[0]));
        QGuiApplication::clipboard()->setText(target);
        messages.AddAnswers({MessageAnswer::Yes});
        frametest::ClickMenuCommand(*frame, frametest::kEditMenu, ToolCommand::InsertExternalLink);
        QCoreApplication::processEvents();
        text().setFocus();
        Key(Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    case Around::PairThenTypedAndUndone:
        LinkEnd(kNewEnds[0]);
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        LinkEnd(kNewEnds[1]);
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        Type(kTyped, Qt::Key_Home);
        Key(Qt::Key_Z, Qt::ControlModifier);
        break;
    case Around::PairAtTheEnd:
        Type(kAlphabet, Qt::Key_End);
        LinkEnd(kAlphabet.right(20));
        ASSERT_NO_FATAL_FAILURE(KeepEditing());
        LinkEnd(kNewEnds[1]);
        Key(Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    ASSERT_NO_FATAL_FAILURE(EndEditing());

    const QString stored = StoredText();
    EXPECT_EQ(testutil::ShowControls(stored), testutil::ShowControls(text().TextMap().text()));
    EXPECT_EQ(Size(), stored.size());
    // What was anchored before keeps its words.
    EXPECT_EQ(AnchoredBefore(stored), Expected(stored, true));
    // Each link made lies on the words it was made on, wherever they now
    // stand; where the undo took its words back, it went with them.
    QStringList expected;
    const bool address = GetParam().steps == Around::AddressAfterTyping;
    for (const QString& words : std::as_const(made))
        if (stored.contains(words))
            expected.append(address ? QStringLiteral("%1 | %2").arg(words, target)
                                    : QStringLiteral("%1 | %1 paired").arg(words));
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(MadeLinks(stored), expected);
    EXPECT_EQ(ShownLinks(), LinkPlaces());

    const QStringList rows = RowsOf(garden);
    ReopenDocument(garden);
    EXPECT_EQ(RowsOf(garden), rows);
    EXPECT_EQ(MadeLinks(text().TextMap().text()), expected);
    EXPECT_EQ(messages.texts, QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    FrameEditing, LinksMadeInEditText,
    ::testing::Values(AroundCase{"APairAfterTypingThenCtrlZ", Around::TypedThenUndone},
                      AroundCase{"APairAfterADeletionThenUndoAllEdits", Around::DeletedThenAllUndone},
                      AroundCase{"APairAfterAnUndoneTypingThenCtrlShiftZ", Around::UndoneTypingRedone},
                      AroundCase{"AnAddressLinkAfterTypingThenCtrlZ", Around::AddressAfterTyping},
                      AroundCase{"APairThenTypingThenCtrlZ", Around::PairThenTypedAndUndone},
                      AroundCase{"APairAtTheTextsEndThenCtrlZ", Around::PairAtTheEnd}),
    [](const ::testing::TestParamInfo<AroundCase>& info) { return std::string(info.param.name); });

// A waiting end whose words the user deletes waits no more: the next two
// ends make a pair of their own, stored whole, and nothing is left waiting.
TEST_F(LinksMadeInEditText, AWaitingEndWhoseWordsWereDeletedWaitsNoMore)
{
    ShowDocument(garden);
    EditText();
    LinkEnd(kNewEnds[0]);
    ASSERT_NO_FATAL_FAILURE(KeepEditing());
    // Its words and the blank after them.
    const int at = Find(kNewEnds[0]);
    text().SetSel(at, at + int(qstrlen(kNewEnds[0])) + 1);
    Key(Qt::Key_Delete);
    made.clear();
    LinkEnd(kNewEnds[1]);
    LinkEnd(kNewEnds[2]);
    ASSERT_NO_FATAL_FAILURE(EndEditing());

    const QString stored = StoredText();
    ASSERT_FALSE(stored.contains(QString::fromLatin1(kNewEnds[0])));
    const QStringList pair = {QStringLiteral("knows | knows paired"), QStringLiteral("where it | where it paired")};
    EXPECT_EQ(MadeLinks(stored), pair);
    EXPECT_EQ(AnchoredBefore(stored), Expected(stored, true));
    EXPECT_EQ(ShownLinks(), LinkPlaces());
    EXPECT_FALSE(frametest::MenuOffersEnabled(*frame, frametest::kEditMenu, ToolCommand::CancelDocumentLink));
    ReopenDocument(garden);
    EXPECT_EQ(MadeLinks(text().TextMap().text()), pair);
}

// Insert link end stores the edit first: where the project refuses it, one
// message says so, no link is made, and the text stays in editing with
// what was typed, stored at the next "Edit text" off.
TEST_F(RefusedStores, NoLinkIsMadeWhereTheProjectRefusesTheEditBeforeIt)
{
    const QString file = dir.file(QStringLiteral("Refused.kv4"));
    ASSERT_TRUE(QFile::copy(path, file));
    testutil::FailingEngine* failing = OpenCounting(file);
    ASSERT_NE(failing, nullptr) << messages.texts.join(u'\n').toStdString();
    const QStringList links = LinkPlaces();
    const QStringList moved = LinkPlaces(11);
    EditText();
    text().SetSel(0, 0);
    QTest::keyClicks(&text(), QStringLiteral("Note added "));
    Select("down in");
    messages.texts.clear();
    failing->failAt = failing->writes + 1;
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    text().setFocus();
    Key(Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.texts, QStringList{LoadString(BrowserText::CommitFailed)});
    EXPECT_TRUE(browser().IsEditMode());
    EXPECT_EQ(LinkPlaces(), links);
    EXPECT_FALSE(document.GetMemosAndLinks().HasWaitingLink());

    messages.texts.clear();
    EditText();
    ASSERT_FALSE(browser().IsEditMode()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(messages.texts, QStringList());
    EXPECT_TRUE(StoredText().startsWith(QStringLiteral("Note added The orchard")));
    EXPECT_EQ(LinkPlaces(), moved);
}
