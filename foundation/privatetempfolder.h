#pragma once

#include <QString>

/// A folder of this run of the program in the temporary folder that only
/// its user may enter (made owner-only, under an unpredictable name) and
/// that is removed when the program ends; made again should it vanish.
/// Files meant for the temporary folder go here: under a fixed name in the
/// shared folder another user's file could block them or a planted link
/// redirect them. Empty when it cannot be made. UI thread only.
QString PrivateTempFolder();
