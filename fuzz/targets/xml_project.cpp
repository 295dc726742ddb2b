// An exported XML project read into a new project, as the XML import
// command does: the file is checked first, then a new project is made and
// the import runs. A failed import leaves the new project empty.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "exchange/xmlprojectimport.h"

int FuzzXmlProject(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "xml_project";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.xml"), data, size);
    if (path.isEmpty())
        return 0;
    // The sources the seeds name lie beside the file.
    static const uint8_t kHello[] = "{\\rtf1\\ansi Hello\\par World\\par}";
    scratch.Write(QStringLiteral("hello.rtf"), kHello, sizeof kHello - 1);
    static const uint8_t kPlain[] = "plain text";
    scratch.Write(QStringLiteral("plain.txt"), kPlain, sizeof kPlain - 1);
    QString error;
    if (CXmlProjectImport::CheckFile(path, error) && scratch.OpenEmptyProject(QStringLiteral("Input.kv4"))) {
        const fuzzing::ProjectSnapshot before = scratch.Snapshot();
        const CXmlProjectImport import(scratch.Doc(), path, scratch.File(QString()));
        if (!import.Succeeded())
            fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("the XML project import"));
        fuzzing::CheckCodingsInside(kName, scratch.Doc());
    }
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
