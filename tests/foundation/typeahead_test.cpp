#include "foundation/typeahead.h"

#include <gtest/gtest.h>

#include <functional>

// Rows 0..5 of a column, in no order of their texts: the search compares
// case-folded prefixes and walks the rows as they stand from a row, going
// round, so that an unsorted list finds what the user reads.
TEST(TypeAheadIndex, FindsTheNextRowWhoseTextStartsWithTheTypedTextInRowOrder)
{
    TypeAheadIndex index;
    EXPECT_EQ(index.FindInRowOrder(QStringLiteral("a"), 0), -1);   // not built
    index.Build({QStringLiteral("banana"), QStringLiteral("Apple"), QStringLiteral(""), QStringLiteral("apricot"),
                 QStringLiteral("Bank"), QStringLiteral("apple")});
    const struct {
        const char* text;
        int from;
        int row;
    } cases[] = {
        {"a", 0, 1},      {"A", 1, 1},    // the row it starts on may be found
        {"a", 2, 3},      {"a", 4, 5},
        {"ap", 0, 1},     {"apr", 4, 3},  // round to the first rows
        {"BAN", 1, 4},    {"bank", 5, 4},
        {"b", 5, 0},      {"b", -3, 0},   // a row outside: from the first
        {"x", 1, -1},     {"applex", 1, -1},
        {"", 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.FindInRowOrder(QString::fromLatin1(c.text), c.from), c.row) << c.text << " from " << c.from;
    index.Clear();
    EXPECT_FALSE(index.IsBuilt());
    EXPECT_EQ(index.FindInRowOrder(QStringLiteral("a"), 0), -1);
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

// A tree's rows in the order shown, some inside collapsed branches: the
// search walks row order from a row, going round, past the hidden rows.
TEST(TypeAheadIndex, FindsTheNextShownRowInRowOrder)
{
    TypeAheadIndex index;
    index.Build({QStringLiteral("fruit"), QStringLiteral("apple"), QStringLiteral("apricot"), QStringLiteral("Banana"),
                 QStringLiteral("avocado"), QStringLiteral("berry"), QStringLiteral("Ant")});
    // The rows of a collapsed branch [first, end) answer its end.
    const auto hiding = [](int first, int end) {
        return std::function<int(int)>([first, end](int row) { return row >= first && row < end ? end : row; });
    };
    const std::function<int(int)> all;
    const auto middle = hiding(2, 4);
    const auto tail = hiding(5, 7);
    const auto wide = hiding(1, 5);
    const struct {
        const char* text;
        int from;
        const std::function<int(int)>* shown;
        int row;
    } cases[] = {
        {"a", 0, &all, 1},      {"a", 2, &all, 2},       {"A", 5, &all, 6},   {"b", 6, &all, 3},
        {"b", 4, &all, 5},      {"apr", 0, &all, 2},     {"a", 9, &all, 1},   // a row past the end: from the first
        {"a", 2, &middle, 4},   {"apr", 0, &middle, -1}, {"apr", 3, &middle, -1},
        {"b", 4, &middle, 5},   {"b", 6, &middle, 5},    {"ap", 3, &middle, 1},
        {"a", 5, &tail, 1},     {"b", 4, &tail, 3},      {"ant", 0, &tail, -1},
        {"a", 3, &wide, 6},     {"ap", 3, &wide, -1},    {"f", 3, &wide, 0},
        {"x", 0, &all, -1},     {"", 0, &all, -1},       {"bananas", 0, &all, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.FindInRowOrder(QString::fromLatin1(c.text), c.from, *c.shown), c.row)
            << c.text << " from " << c.from;
}
