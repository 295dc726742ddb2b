// How a coded extent follows an edit.

#include "foundation/textedit.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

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
