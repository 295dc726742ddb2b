// How a coded extent follows an edit, how a reported change is narrowed to
// what really changed, and which edits may be joined into one.

#include "foundation/textedit.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

/// A text of numbered characters: old ones keep their number through an
/// edit, inserted ones get numbers from 100.
QList<int> Characters(int count)
{
    QList<int> text;
    for (int i = 0; i < count; ++i)
        text.append(i);
    return text;
}

QList<int> Applied(QList<int> text, const TextEdit& edit)
{
    text.remove(edit.position, edit.removed);
    for (int i = 0; i < edit.added; ++i)
        text.insert(edit.position + i, 100 + i);
    return text;
}

QString Show(const QList<int>& characters)
{
    QStringList shown;
    for (const int c : characters)
        shown.append(QString::number(c));
    return shown.join(u' ');
}

}  // namespace

// Every extent of a small text, under every edit that changes its length,
// covers the characters it covered that the edit kept, and the inserted ones
// only where they went inside it or at its end; it is deleted exactly when
// the edit removed all of its characters.
TEST(TextEdit, ACodedExtentCoversTheSameCharactersAfterAnEdit)
{
    constexpr int kLength = 7;
    const QList<int> old = Characters(kLength);
    for (int p = 0; p <= kLength; ++p)
        for (int removed = 0; p + removed <= kLength; ++removed)
            for (int added = 0; added <= 2; ++added) {
                if (removed == added)
                    continue;
                const TextEdit edit{p, removed, added};
                const QList<int> now = Applied(old, edit);
                for (int start = 0; start < kLength; ++start)
                    for (int finish = start + 1; finish <= kLength; ++finish) {
                        SCOPED_TRACE(QStringLiteral("edit %1 -%2 +%3, extent %4-%5")
                                         .arg(p).arg(removed).arg(added).arg(start).arg(finish).toStdString());
                        const bool gone = removed > 0 && p <= start && finish <= p + removed;
                        QList<int> expected;
                        for (const int c : now)
                            if (c < 100 ? c >= start && c < finish && (c < p || c >= p + removed)
                                        : start < p && finish >= p)
                                expected.append(c);
                        qint32 s = start;
                        qint32 f = finish;
                        const ExtentFollow follow = FollowCodedExtent(s, f, edit);
                        if (gone) {
                            EXPECT_EQ(follow, ExtentFollow::Deleted);
                            continue;
                        }
                        ASSERT_NE(follow, ExtentFollow::Deleted);
                        ASSERT_TRUE(s >= 0 && s <= f && f <= now.size()) << s << "-" << f;
                        EXPECT_EQ(Show(now.mid(s, f - s)), Show(expected));
                        if (follow == ExtentFollow::Untouched) {
                            EXPECT_TRUE(s == start && f == finish);
                        }
                    }
            }
}

TEST(TextEdit, AReportedChangeNarrowsToWhatReallyChanged)
{
    const struct {
        const char* name;
        QString before, after;
        TextEdit edit;      // at its latest place, the report starting at 10
        qint32 earliest;
    } cases[] = {
        {"a letter typed", "one two", "one Xtwo", {14, 0, 1}, 14},
        {"a letter typed beside the same letter", "xay", "xaay", {12, 0, 1}, 11},
        {"a letter typed into a run", "baaab", "baaaab", {14, 0, 1}, 11},
        {"a letter deleted from a run", "baaab", "baab", {13, 1, 0}, 11},
        {"a word typed after the same words", "ab ab", "ab ab ab", {15, 0, 3}, 10},
        {"letters typed over the same count", "abc", "axc", {11, 1, 1}, 11},
        {"letters typed that read the same a letter earlier", "xaby", "xacaby", {12, 0, 2}, 11},
        {"paragraphs pasted at a paragraph's end, reported whole", "Bees.\rNext.", "Bees.One.\rTwo.\rNext.",
         {15, 0, 9}, 14},
        {"a table pasted before a paragraph", "A.\rB.",
         QStringLiteral("A.\r\uFFF9\rx\u0007y\u0007\uFFFB\rB."), {13, 0, 8}, 12},
        {"nothing changed", "same", "same", {14, 0, 0}, 14},
        {"everything replaced", "abc", "xyz", {10, 3, 3}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qint32 earliest = -1;
        const TextEdit edit = NarrowTextEdit(10, c.before, c.after, &earliest);
        EXPECT_EQ(edit, c.edit) << edit.position << " -" << edit.removed << " +" << edit.added;
        EXPECT_EQ(earliest, c.earliest);
        // Every place between the earliest and the latest reads the same.
        for (qint32 at = earliest; at <= edit.position; ++at) {
            QString made = c.before;
            made.replace(at - 10, edit.removed, c.after.mid(at - 10, edit.added));
            EXPECT_EQ(testutil::ShowControls(made), testutil::ShowControls(c.after)) << "at " << at;
        }
        EXPECT_EQ(NarrowTextEdit(10, c.before, c.after), edit);
    }
}

// Joined edits move every extent as the two did one after the other, to the
// same result; edits that would not are kept apart.
TEST(TextEdit, OnlyEditsThatEveryExtentFollowsAlikeAreJoined)
{
    const struct {
        const char* name;
        TextEdit last, next;
        std::optional<TextEdit> joined;
    } cases[] = {
        {"typing on", {5, 0, 1}, {6, 0, 2}, TextEdit{5, 0, 3}},
        {"typing on after a paste", {5, 0, 4}, {9, 0, 1}, TextEdit{5, 0, 5}},
        {"Backspace after Backspace", {5, 1, 0}, {4, 1, 0}, TextEdit{4, 2, 0}},
        {"Delete after Delete", {5, 1, 0}, {5, 2, 0}, TextEdit{5, 3, 0}},
        {"typing before what was typed", {5, 0, 1}, {5, 0, 1}, std::nullopt},
        {"typing inside what was typed", {5, 0, 3}, {6, 0, 1}, std::nullopt},
        {"typing elsewhere", {5, 0, 1}, {9, 0, 1}, std::nullopt},
        {"a deletion after typing", {5, 0, 2}, {6, 1, 0}, std::nullopt},
        {"typing after a deletion", {5, 1, 0}, {5, 0, 1}, std::nullopt},
        {"a deletion apart from the last", {5, 1, 0}, {2, 1, 0}, std::nullopt},
        {"typing over a selection", {5, 2, 1}, {6, 0, 1}, std::nullopt},
        {"letters typed over as many", {5, 1, 1}, {6, 1, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextEdit joined = c.last;
        const bool merged = MergeTextEdit(joined, c.next);
        ASSERT_EQ(merged, c.joined.has_value());
        if (!merged) {
            EXPECT_EQ(joined, c.last);
            continue;
        }
        EXPECT_EQ(joined, *c.joined);
        for (qint32 start = 0; start < 14; ++start)
            for (qint32 finish = start + 1; finish <= 14; ++finish) {
                qint32 s1 = start, f1 = finish, s2 = start, f2 = finish;
                const ExtentFollow apart = FollowCodedExtent(s1, f1, QList<TextEdit>{c.last, c.next});
                const ExtentFollow together = FollowCodedExtent(s2, f2, joined);
                EXPECT_EQ(apart, together) << start << "-" << finish;
                if (apart != ExtentFollow::Deleted) {
                    EXPECT_TRUE(s1 == s2 && f1 == f2) << start << "-" << finish << ": " << s1 << "-" << f1
                                                      << " against " << s2 << "-" << f2;
                }
            }
    }
}
