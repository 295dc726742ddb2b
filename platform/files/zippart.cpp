/*
 * Inflates one zip part into memory in 64 KB chunks, under a size limit.
 */
#include "platform/files/zippart.h"

bool ReadZipPart(unzFile zip, const char* name, QByteArray& bytes, quint64 maxBytes)
{
    bytes.clear();
    if (unzLocateFile(zip, name, 1) != UNZ_OK)
        return false;
    unz_file_info64 info = {};
    // The stated size is tested first, so the reserve below cannot ask for more than maxBytes.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > maxBytes || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    bytes.reserve(qsizetype(info.uncompressed_size));
    char chunk[65536];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0) {
        // The stored size may lie; what is inflated counts.
        if (quint64(bytes.size()) + quint64(read) > maxBytes) {
            // Makes the final test fail, as a read error would.
            read = -1;
            break;
        }
        bytes.append(chunk, read);
    }
    // Closing comes first so that it happens on each path; it also reports a wrong checksum. After
    // a failure bytes may hold part of the data.
    return unzCloseCurrentFile(zip) == UNZ_OK && read == 0;
}
