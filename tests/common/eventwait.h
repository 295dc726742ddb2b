#pragma once

namespace testutil {

/// How long a test waits for the event it needs before it calls the event
/// lost. Long enough for a sanitizer build on a machine busy with other
/// work, so that only a hang reaches it; below the suite's limit per test,
/// so that a lost event is named rather than the test killed.
inline constexpr int kEventWaitMs = 120000;

}  // namespace testutil
