// The check of a Word or OpenDocument file's own bytes before it is handed
// to the converter: any input gets an answer, the same under each name, and
// the file is only read.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "platform/office/officesignature.h"

int FuzzWordSignature(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "word_signature";
    fuzzing::Scratch scratch;
    const QString docx = scratch.Write(QStringLiteral("Input.docx"), data, size);
    const QString odt = scratch.Write(QStringLiteral("Input.odt"), data, size);
    if (docx.isEmpty() || odt.isEmpty())
        return 0;
    const WordProcessorContent content = WordProcessorContentOf(docx);
    if (WordProcessorContentOf(odt) != content)
        fuzzing::Fail(kName, QStringLiteral("the same bytes were told apart by their name"));
    const bool word = content == WordProcessorContent::CompoundFile || content == WordProcessorContent::WordXml ||
                      content == WordProcessorContent::RichText;
    if (HoldsWhatItsNameSays(docx) != word)
        fuzzing::Fail(kName, QStringLiteral("a .docx was judged against another kind than its content"));
    if (HoldsWhatItsNameSays(odt) != (content == WordProcessorContent::OpenDocumentText))
        fuzzing::Fail(kName, QStringLiteral("an .odt was judged against another kind than its content"));
    fuzzing::CheckUnchanged(kName, docx, data, size);
    return 0;
}
