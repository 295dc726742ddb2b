#pragma once

#include <QString>

class CKorDoc;

/// The file prompt of a file-type code (ProjectFileType); the chosen path,
/// empty when cancelled or refused. A project file may not be the open
/// project (`document`, may be null).
QString PromptForFileOfType(const CKorDoc* document, const QString& fileName, int fileType);
