#include "foundation/typeahead.h"

#include <gtest/gtest.h>

// Rows 0..5 of a column; the search compares case-folded prefixes and walks
// the texts in their order from the current row, going round.
TEST(TypeAheadIndex, FindsTheNextRowWhoseTextStartsWithTheTypedText)
{
    TypeAheadIndex index;
    EXPECT_EQ(index.Find(QStringLiteral("a"), 0, false, false), -1);   // not built
    index.Build({QStringLiteral("banana"), QStringLiteral("Apple"), QStringLiteral(""), QStringLiteral("apricot"),
                 QStringLiteral("Bank"), QStringLiteral("apple")});
    // Sorted: "" (2), "apple" (1), "apple" (5), "apricot" (3), "banana" (0), "bank" (4).
    const struct {
        const char* text;
        int current;
        bool skip;
        bool backwards;
        int row;
    } cases[] = {
        {"a", -1, false, false, 1},   // no current row: the first in order
        {"A", 1, false, false, 1},    // the current row matches: it stays
        {"a", 1, true, false, 5},     // skipping it: the next
        {"a", 3, true, false, 1},     // past the last: round to the first
        {"ap", 0, false, false, 1},   // from a row after the run: round
        {"apr", 1, false, false, 3},
        {"BAN", 2, false, false, 0},  // from a row before the run: its first
        {"bank", 0, true, false, 4},
        {"b", 4, true, true, 0},      // walking down a descending list
        {"b", 0, true, true, 4},      // ... round to the last
        {"x", 1, false, false, -1},
        {"applex", 1, false, false, -1},
        {"", 1, false, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.Find(QString::fromLatin1(c.text), c.current, c.skip, c.backwards), c.row)
            << c.text << " from " << c.current;
    index.Clear();
    EXPECT_FALSE(index.IsBuilt());
    EXPECT_EQ(index.Find(QStringLiteral("a"), 0, false, false), -1);
}

// Keys typed in quick succession make one text; a repeated key steps.
TEST(TypeAheadInput, KeysMakeOneTextUntilAPause)
{
    TypeAheadInput input;
    bool skip = false;
    constexpr int kLongInterval = 1000000;
    EXPECT_EQ(input.Add(QStringLiteral("b"), kLongInterval, skip), QStringLiteral("b"));
    EXPECT_TRUE(skip);
    EXPECT_EQ(input.Add(QStringLiteral("a"), kLongInterval, skip), QStringLiteral("ba"));
    EXPECT_FALSE(skip);
    input.Clear();
    EXPECT_EQ(input.Add(QStringLiteral("a"), kLongInterval, skip), QStringLiteral("a"));
    EXPECT_EQ(input.Add(QStringLiteral("a"), kLongInterval, skip), QStringLiteral("a"));
    EXPECT_TRUE(skip);
    // An interval below zero ends every text at once.
    EXPECT_EQ(input.Add(QStringLiteral("c"), -1, skip), QStringLiteral("c"));
    EXPECT_TRUE(skip);
}
