// The plain texts a search decoded are used again only while the stored
// text they were decoded from is unchanged: by the next search and by the
// autocoding of the hits, whatever changed the text in between (an edit,
// an edit taken back, a savepoint taken back).

#include "lexicalfixture.h"

#include "document/documentedits.h"
#include "foundation/optionsrecord.h"
#include "store/tableowner.h"
#include "store/topicdatabase.h"

#include <array>
#include <functional>

namespace lexicaltest {
namespace {

class StoredTexts : public LexicalTest {
protected:
    /// The find command's search for "work" over every document, as
    /// (document, start, end, paragraph) of each hit.
    QList<std::array<qint32, 4>> Search()
    {
        QList<std::array<qint32, 4>> hits;
        for (const SearchHit& h : FindWork())
            hits.append({h.objectId, h.start, h.end, h.paragraph});
        return hits;
    }
    /// What a search finds with nothing decoded before.
    QList<std::array<qint32, 4>> SearchAfresh()
    {
        db().PlainTexts().Clear();
        return Search();
    }
    /// The report's text replaced as the browser stores an edit.
    void Edit(const QByteArray& rtf)
    {
        std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        DocumentEdits edits;
        edits.document = report;
        edits.text = rtf;
        edits.length = edit->GetTextLength();
        edits.lengthChanged = true;
        ASSERT_TRUE(doc.CommitDocumentEdits(edits));
    }
    static QByteArray Rtf(const QString& text)
    {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + text.toLatin1() + "}";
    }
};

TEST_F(StoredTexts, ASearchFindsWhatTheTextsHoldNowWhateverChangedThem)
{
    const auto before = Search();
    ASSERT_GT(before.size(), 5);
    int edits = 0;
    // Each edit puts the word somewhere else.
    const auto edit = [&] {
        ++edits;
        Edit(Rtf(QStringLiteral("Edit %1:%2 work.").arg(edits).arg(QString(edits, u'x'))));
    };
    const struct {
        const char* name;
        std::function<void()> change;
        bool changed;  ///< false: the text is back as it was
    } cases[] = {
        {"an edit", edit, true},
        {"an edit taken back after a search found it",
         [&] {
             const auto stored = Search();
             StoreTransaction transaction(&db());
             edit();
             EXPECT_NE(Search(), stored);
             transaction.Rollback();
         },
         false},
        {"a savepoint's edit taken back after a search found it",
         [&] {
             const auto stored = Search();
             StoreTransaction outer(&db());
             {
                 StoreTransaction inner(&db());
                 edit();
                 EXPECT_NE(Search(), stored);
             }
             EXPECT_TRUE(outer.Commit());
         },
         false},
        {"an edit after an edit taken back", edit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto was = Search();
        c.change();
        const auto found = Search();
        if (c.changed)
            EXPECT_NE(found, was);
        else
            EXPECT_EQ(found, was);
        EXPECT_EQ(found, SearchAfresh());
    }
}

TEST_F(StoredTexts, HitsAutocodedAfterAnEditAreCodedInTheTextAsEdited)
{
    // The search decodes the report; an edit moves its words; the hits of
    // the edited text are coded with their sentences.
    ASSERT_FALSE(Search().isEmpty());
    const QString edited = QStringLiteral("No word first. Then work, and more. Last work here.");
    Edit(Rtf(edited));
    for (const QString& sentenceEnd : {QStringLiteral("work,"), QStringLiteral("work here")}) {
        const qint32 at = qint32(edited.indexOf(sentenceEnd));
        Hit(report, at, at + 4, 1, 1);
    }
    doc.GetRetrievalSettings().hitExtent = 1;
    ASSERT_EQ(doc.GetLexical().AutoCodeSearchHits(doc, code), 2);
    QList<qint32> keys;
    db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, keys);
    std::sort(keys.begin(), keys.end());
    QStringList previews;
    for (const qint32 key : std::as_const(keys))
        previews.append(Value(ObjectKind::Codings, key, CodingField::Preview));
    EXPECT_EQ(previews, (QStringList{QStringLiteral("Then work, and more."), QStringLiteral("Last work here.")}));
}

}  // namespace
}  // namespace lexicaltest
