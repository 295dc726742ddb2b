#pragma once

#include <QString>

/// @short What the display options dialog edits of the browser's coding
/// stripes (TextCoderWindow::GetDisplayOptions, ApplyDisplayOptions).
struct StripeDisplayOptions {
    bool titles = true;          ///< labels beside the stripes
    bool authors = true;         ///< tips with date and author
    bool activatedOnly = false;  ///< only codings of activated codes
    bool oneCoder = false;       ///< only codings of `coder`
    bool colourAll = false;      ///< every visible coding coloured in the text
    QString coder;
};
