#pragma once

// The language table, for the texts the user is told, while a test needs it.

#include "common/testutil.h"
#include "foundation/stringstore.h"

#include <gtest/gtest.h>

namespace testutil {

/// Opens the language table in English for its lifetime.
struct OpenStringTable {
    OpenStringTable() { EXPECT_TRUE(g_pStringStore->Open(StringTablePath(), 1)); }
    ~OpenStringTable() { g_pStringStore->Close(); }
    OpenStringTable(const OpenStringTable&) = delete;
    OpenStringTable& operator=(const OpenStringTable&) = delete;
};

}  // namespace testutil
