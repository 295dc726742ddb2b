/*
 * Recognizes a word-processor file by its first eight bytes and, for a zip, by parts inside it,
 * then compares that kind with the extension. HoldsWhatItsNameSays looks at the extension first
 * and then asks WordProcessorContentOf, which hands zips to ZipContentOf. Files that cannot be
 * opened or match no signature end as Other, which satisfies no extension.
 */
#include "platform/office/officesignature.h"

#include "platform/files/zippart.h"

#include <QByteArray>
#include <QFile>

#include <unzip.h>

namespace {

constexpr char kCompoundFileMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr char kZipMagic[] = "PK\x03\x04";
constexpr char kRtfMagic[] = "{\\rtf";
/// The parts read to tell a zip's kind are small; a larger one is no
/// document's.
constexpr quint64 kMaxPartBytes = 1 << 20;
constexpr int kCaseSensitive = 1;

WordProcessorContent ZipContentOf(const QString& path)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return WordProcessorContent::Other;
    // Declared after the null check, so unzClose gets an open handle on whichever return is taken
    // below.
    struct Closer {
        unzFile zip;
        ~Closer() { unzClose(zip); }
    } closer{zip};
    // The main part is "word/document.xml" as Word writes it; other writers
    // may put it elsewhere, which the content types then name.
    if (unzLocateFile(zip, "word/document.xml", kCaseSensitive) == UNZ_OK)
        return WordProcessorContent::WordXml;
    QByteArray part;
    if (ReadZipPart(zip, "[Content_Types].xml", part, kMaxPartBytes) &&
        (part.contains("wordprocessingml.document.main+xml") ||
         part.contains("ms-word.document.macroEnabled.main+xml")))
        return WordProcessorContent::WordXml;
    // The mimetype is compared as a prefix after trimming, so a trailing line break does no harm.
    // A zip that names the type but has no content.xml falls through to Other.
    if (ReadZipPart(zip, "mimetype", part, kMaxPartBytes) &&
        part.trimmed().startsWith("application/vnd.oasis.opendocument.text") &&
        unzLocateFile(zip, "content.xml", kCaseSensitive) == UNZ_OK)
        return WordProcessorContent::OpenDocumentText;
    return WordProcessorContent::Other;
}

bool EndsWith(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

}  // namespace

WordProcessorContent WordProcessorContentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return WordProcessorContent::Other;
    const QByteArray head = file.read(8);
    file.close();
    // The length is given explicitly to leave out the array's closing zero. A file shorter than
    // eight bytes yields a shorter head, which cannot match.
    if (head.startsWith(QByteArrayView(kCompoundFileMagic, 8)))
        return WordProcessorContent::CompoundFile;
    if (head.startsWith(kRtfMagic))
        return WordProcessorContent::RichText;
    if (head.startsWith(kZipMagic))
        return ZipContentOf(path);
    return WordProcessorContent::Other;
}

bool HoldsWhatItsNameSays(const QString& path)
{
    const bool word = EndsWith(path, ".doc") || EndsWith(path, ".docx");
    if (!word && !EndsWith(path, ".odt"))
        return false;
    const WordProcessorContent content = WordProcessorContentOf(path);
    if (!word)
        return content == WordProcessorContent::OpenDocumentText;
    // ".doc" and ".docx" share one set of kinds, so RTF under ".docx" passes as well.
    return content == WordProcessorContent::CompoundFile || content == WordProcessorContent::WordXml ||
           content == WordProcessorContent::RichText;
}
