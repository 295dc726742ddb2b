// What the windows of the main frame show after the search hits were
// autocoded in one run: the object lists, the trees' counts and the
// browser, each as after the same codings made one after the other.

#include "browser/browserfixture.h"
#include "browser/framefixture.h"
#include "common/documentowner.h"
#include "foundation/optionsrecord.h"
#include "foundation/tabledata.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "retrieval/lexicalengine.h"
#include "retrieval/retrievalengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "document/codings.h"

#include <QPointer>

namespace {

const QStringList kAnna = {QStringLiteral("Bees and honey in the garden."),
                           QStringLiteral("Grandmother kept bees every summer.")};
const QStringList kBen = {QStringLiteral("Bees? No bees here, only bees.")};

class AutocodedPanes : public browsertest::FrameTest {
protected:
    AutocodedPanes() : listOwner(doc) {}

    void SetUp() override
    {
        FrameTest::SetUp();
        group = AddGroup(QStringLiteral("Interviews"));
        anna = AddDocument(group, QStringLiteral("Anna"), doctest::RtfOf(kAnna));
        ben = AddDocument(group, QStringLiteral("Ben"), doctest::RtfOf(kBen));
        CTableData cells;
        cells.Create(3, 2);
        for (qint32 row = 0; row < 3; ++row)
            for (qint32 column = 0; column < 2; ++column)
                cells.SetCell(row, column, QStringLiteral("bees %1 %2").arg(row).arg(column));
        QByteArray bytes;
        cells.SaveToBytes(bytes);
        survey = AddDocument(group, QStringLiteral("Survey"), bytes, TextCoderWindow::Table);
        honey = AddCode(QStringLiteral("Honey"), 0, 2);
        bees = AddCode(QStringLiteral("Bees"), 0, 3);
        doc.SetRetrievalService(&retrievalEngine);
        doc.SetLexicalService(&lexical);
        lexical.SetFileOpener(nullptr);
        doc.RebuildTree(false);
    }
    void TearDown() override
    {
        for (auto& window : lists)
            delete window.data();
        doc.SetLexicalService(nullptr);
        doc.SetRetrievalService(nullptr);
        FrameTest::TearDown();
    }

    void Open(qint32 document)
    {
        IdListNotifyInfo info(RequestCode::OpenItem);
        info.kind = ObjectKind::Documents;
        info.itemId = document;
        SendRequest(frame.get(), nullptr, 0, info);
        ASSERT_EQ(browser().GetShownDocument(), document);
    }
    /// A list of codings as the frame opens one: of a parent, or of all.
    ObjectListCtrl* OpenList(qint32 parentTopic, qint32 parentId)
    {
        QList<qint32> fieldIds;
        QList<qint32> keys;
        db().GetFieldIds(ObjectKind::Codings, fieldIds, true);
        if (parentTopic == 0)
            db().GetAllKeys(ObjectKind::Codings, keys);
        else
            db().FindKeysByParent(ObjectKind::Codings, parentTopic, parentId, keys);
        auto* window = new ObjectListWindow(&listOwner, ObjectKind::Codings, parentTopic, parentId, fieldIds, keys,
                                            QStringLiteral("Codings"), nullptr);
        window->Create();
        doc.GetRegistry().Register(window->Listener());
        window->show();
        lists.append(window);
        return window->List1();
    }
    static QList<qint32> Rows(const ObjectListCtrl* list)
    {
        QList<qint32> keys;
        for (int row = 0; row < list->RowCount(); ++row)
            keys.append(list->KeyAt(row));
        return keys;
    }
    /// The browser's stripes in its order, with their lanes.
    QStringList Stripes()
    {
        QStringList stripes;
        for (int i = 0; i < browser().GetStripeCount(); ++i) {
            const StripeItem& stripe = browser().StripeAt(i);
            stripes.append(QStringLiteral("%1@%2 lane %3").arg(stripe.row.ID).arg(stripe.row.StartChar).arg(stripe.lane));
        }
        return stripes;
    }
    /// The stripes of the shown document as showing it afresh lays them out.
    QStringList StripesShownAfresh(qint32 document, qint32 other)
    {
        Open(other);
        Open(document);
        return Stripes();
    }
    /// A row of the search-hit table as the find command writes it.
    void Hit(qint32 document, qint32 start, qint32 paragraph = 1, qint32 page = 1)
    {
        doctest::AddRow(db(), ObjectKind::SearchHits,
                        {{SearchHitField::Type, 0},
                         {SearchHitField::Document, document},
                         {SearchHitField::Text, QStringLiteral("bees")},
                         {SearchHitField::Start, start},
                         {SearchHitField::End, start + 4},
                         {SearchHitField::Page, page},
                         {SearchHitField::Paragraph, paragraph}});
    }
    /// Every "bees" of the paragraphs (joined as the browser holds them).
    void HitsOfText(qint32 document, const QStringList& paragraphs)
    {
        const QString text = paragraphs.join(u'\r');
        for (qsizetype at = text.indexOf(QStringLiteral("bees"), 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(QStringLiteral("bees"), at + 1, Qt::CaseInsensitive))
            Hit(document, qint32(at), qint32(text.left(at).count(u'\r') + 1));
    }
    QList<qint32> CodingsOf(qint32 topic, qint32 id)
    {
        QList<qint32> keys;
        db().FindKeysByParent(ObjectKind::Codings, topic, id, keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static QList<qint32> NewestFirst(QList<qint32> keys)
    {
        std::sort(keys.rbegin(), keys.rend());
        return keys;
    }
    qint32 CountShown(CTreePaneBase& tree, qint32 topic, qint32 id)
    {
        const TreeNode* node = tree.FindNode(topic, id);
        EXPECT_TRUE(node) << topic << ":" << id;
        return node ? node->count : -1;
    }

    retrieval::RetrievalEngine retrievalEngine;
    retrieval::LexicalEngine lexical;
    testutil::DocumentOwner listOwner;
    QList<QPointer<ObjectListWindow>> lists;
    qint32 group = 0, anna = 0, ben = 0, survey = 0, honey = 0, bees = 0;
};

TEST_F(AutocodedPanes, ListsTreesAndTheBrowserShowTheRunAsCodingsMadeOneByOne)
{
    Open(anna);
    // A coding made before, one by one.
    CodingRecord old;
    old.TextID = anna;
    old.WordID = honey;
    old.StartChar = qint32(kAnna.first().indexOf(QStringLiteral("honey")));
    old.FinishChar = old.StartChar + 5;
    qint32 action = 0;
    bool written = false;
    doc.GetCodings().AddCoding(old, action, OverlapMode::Drop, &written, false);
    ASSERT_TRUE(written);
    ObjectListCtrl* ofCode = OpenList(ObjectKind::Codes, bees);
    ObjectListCtrl* ofAnna = OpenList(ObjectKind::Documents, anna);
    ObjectListCtrl* all = OpenList(0, 0);
    ASSERT_EQ(Rows(all), QList<qint32>{old.ID});

    HitsOfText(anna, kAnna);
    HitsOfText(ben, kBen);
    doc.GetRetrievalSettings().hitExtent = 0;
    ASSERT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, bees), 5);
    const QList<qint32> made = CodingsOf(ObjectKind::Codes, bees);
    ASSERT_EQ(made.size(), 5);
    QList<qint32> madeInAnna = CodingsOf(ObjectKind::Documents, anna);
    madeInAnna.removeOne(old.ID);
    ASSERT_EQ(madeInAnna.size(), 2);

    // Lists put each coding made on top: the newest first, the old row below.
    EXPECT_EQ(Rows(ofCode), NewestFirst(made));
    EXPECT_EQ(Rows(ofAnna), NewestFirst(madeInAnna) + QList<qint32>{old.ID});
    EXPECT_EQ(Rows(all), NewestFirst(made) + QList<qint32>{old.ID});
    // The trees count them.
    EXPECT_EQ(CountShown(*frame->CodeTree(), ObjectKind::Codes, bees), 5);
    EXPECT_EQ(CountShown(*frame->CodeTree(), ObjectKind::Codes, honey), 1);
    EXPECT_EQ(CountShown(*frame->DocumentTree(), ObjectKind::Documents, anna), 3);
    EXPECT_EQ(CountShown(*frame->DocumentTree(), ObjectKind::Documents, ben), 3);
    // The browser holds the shown document's new codings as it would have
    // them after opening it now.
    const QStringList stripes = Stripes();
    EXPECT_EQ(stripes.size(), 3);
    EXPECT_EQ(stripes, StripesShownAfresh(anna, ben));
}

TEST_F(AutocodedPanes, CellsCodedFromOneStartKeepTheOrderOfTheirHitsInTheBrowser)
{
    // Every cell's coding starts at 0; the browser lays out codings of one
    // start in the order they reach it.
    Open(survey);
    CodingRecord old;
    old.TextID = survey;
    old.WordID = honey;
    old.StartChar = 0;
    old.FinishChar = 4;
    old.IsText = 2;
    old.Page = 1;
    old.PosX1 = 1;
    qint32 action = 0;
    bool written = false;
    doc.GetCodings().AddCoding(old, action, OverlapMode::Drop, &written, false);
    ASSERT_TRUE(written);
    // Hits in the cells of both columns, the second column first.
    for (const qint32 column : {2, 1})
        for (qint32 row = 0; row < 3; ++row)
            Hit(survey, 0, row + 1, column);
    doc.GetRetrievalSettings().hitExtent = 2;
    ASSERT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, bees), 6);

    const QStringList stripes = Stripes();
    EXPECT_EQ(stripes.size(), 7);
    EXPECT_EQ(stripes, StripesShownAfresh(survey, anna));
}

}  // namespace
