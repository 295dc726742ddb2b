// A stop list file, read as the stop-list window and the start-up read it:
// decoded by its byte order mark, then taken word by word.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "platform/codepage/codepage.h"

#include <QFile>

int FuzzStopList(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "stop_list";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Stop.txt"), data, size);
    if (path.isEmpty())
        return 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString text = codepage::DecodeTextFile(file.readAll());
        scratch.Doc().SetWordList(text, false);
        scratch.Doc().SetWordList(text, true);
        scratch.Doc().GetStopListText();
    }
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
