#pragma once

// Word files to RTF through LibreOffice, for the imports that read them as
// rich text.

#include "platform/office/officeconverter.h"

#include <QList>
#include <QString>
#include <QStringList>

/// True for a path named as a Word file (".doc", ".docx", without case).
bool IsWordFile(const QString& path);

/// What came of one Word file in ConvertWordFilesToRtf.
struct WordFileConversion {
    /// Converted (`made` names the RTF file), NotInstalled, or Failed.
    OfficeConvertResult result = OfficeConvertResult::Failed;
    QString made;
    QString error;  ///< LibreOffice's reason, when it ran but made no file
};

/// Converts `sources` to RTF in subfolders of `folder` (nothing is
/// converted when it is empty): one LibreOffice run for all, more where
/// sources share a name, each run given `timeoutMs`. Meanwhile the wait
/// window counts the files made, keeps painting and offers a Cancel. False
/// when the user stopped the conversion; then nothing of it is to be used.
/// `outcomes` gets one entry per source.
bool ConvertWordFilesToRtf(const QStringList& sources, const QString& folder, int timeoutMs,
                           QList<WordFileConversion>& outcomes);
