#pragma once

// The three table imports over one file, each as its command runs it: the
// variables table (document variables), the coded segments and the code
// list. Each that is refused leaves the project as it was; the file is
// only read.

#include "fuzz/common/fuzzharness.h"

#include "exchange/tableimports.h"

namespace fuzzing {

/// Takes every column as the dialog offers it.
class AcceptingChooser : public IImportColumnsChooser {
public:
    bool ChooseColumns(const TopicDatabase&, qint32, QList<ImportColumn>&) override { return true; }
};

inline int ImportOneTable(const char* target, const QString& name, const uint8_t* data, size_t size)
{
    Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(name, data, size);
    if (path.isEmpty())
        return 0;
    AcceptingChooser chooser;
    CKorDoc& doc = scratch.Doc();

    // Variables: a workbook is read into text first, as the command does.
    ProjectSnapshot before = scratch.Snapshot();
    QString text;
    QString error;
    bool readable = true;
    if (tableimport::IsWorkbookFile(path))
        readable = tableimport::ReadExcelSheetText(path, text, &error) && !text.isEmpty();
    if (readable && !TableImports(doc, chooser).ImportVariablesTable(path, text, false, false, 0))
        CheckSameProject(target, before, scratch.Snapshot(), QStringLiteral("the variables table"));

    // Coded segments and the code list read the file whole first.
    text.clear();
    if (tableimport::ReadImportFile(path, text, &error)) {
        before = scratch.Snapshot();
        if (!TableImports(doc, chooser).ImportCodedSegmentsTable(text, false, false))
            CheckSameProject(target, before, scratch.Snapshot(), QStringLiteral("the coded segments"));
        text.clear();
        if (tableimport::ReadImportFile(path, text, &error)) {
            before = scratch.Snapshot();
            bool ok = false;
            TableImports(doc, chooser).ImportCodeListText(text, &ok);
            if (!ok)
                CheckSameProject(target, before, scratch.Snapshot(), QStringLiteral("the code list"));
        }
    }
    CheckCodingsInside(target, doc);
    CheckUnchanged(target, path, data, size);
    return 0;
}

}  // namespace fuzzing
