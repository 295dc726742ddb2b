#include "foundation/workbook.h"

#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "foundation/workbookchild.h"
#include "foundation/xmldoc.h"
#include "platform/files/zippart.h"
#include "platform/office/officeconverter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <QtEndian>

#include <dlfcn.h>
#include <freexl.h>
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kMaxCellText = 32767;        // characters in one cell, Excel's limit
constexpr qsizetype kMaxSheetName = 31;          // characters, Excel's limit
constexpr double kMaxColumnWidth = 255.0;        // characters, Excel's limit
constexpr double kMaxRowHeight = 409.0;          // points, Excel's limit
constexpr int kXlsMaxRows = int(kXlsSheetRows);
constexpr int kXlsMaxColumns = 256;
const char* const kXlsFormat = "xls:MS Excel 97";
/// The longest an .xls conversion may take: the wait window offers a Cancel
/// meanwhile, so the limit only ends a LibreOffice that hangs.
constexpr int kXlsTimeoutMs = 10 * 60 * 1000;
// A hostile archive may claim any size: parts larger than this are refused
// before they are inflated.
constexpr quint64 kMaxPartBytes = 256ull * 1024 * 1024;
constexpr int kMaxReadRows = 1048576;
constexpr int kMaxReadColumns = 16384;
const QDate kOleDayZero(1899, 12, 30);
constexpr int kXlsDirectoryDamagedText = 218530;   ///< an .xls whose directory freexl would misread

/// Cuts a text to at most `limit` code points, never inside a surrogate
/// pair, as UTF-8 for the library.
QByteArray CutToUtf8(const QString& text, qsizetype limit)
{
    // Code points never outnumber code units: most texts need no cut.
    if (text.size() <= limit)
        return text.toUtf8();
    qsizetype units = 0;
    for (qsizetype points = 0; units < text.size() && points < limit; ++points)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units).toUtf8();
}

/// Excel refuses sheet names longer than 31 characters, holding []:*?/\ or
/// starting or ending with an apostrophe; titles may be any of that.
QByteArray SheetName(const QString& name)
{
    QString sheet = name;
    for (QChar& ch : sheet) {
        if (QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 0x20)
            ch = u'_';
    }
    QByteArray bytes = CutToUtf8(sheet, kMaxSheetName);
    if (bytes.startsWith('\''))
        bytes[0] = '_';
    if (bytes.endsWith('\''))
        bytes[bytes.size() - 1] = '_';
    return bytes;
}

// The deflate level of the parts of a workbook being written on this
// thread; -1 passes the library's own level on.
thread_local int t_workbookZipLevel = -1;

// zlib's fastest level: the sheets are highly repetitive markup, which it
// still packs to a few times smaller (a quarter larger than the default
// level makes them) in well under half the time.
constexpr int kWorkbookZipLevel = 1;

uint8_t LibraryAlignH(CellAlignH align)
{
    switch (align) {
    case CellAlignH::Left: return LXW_ALIGN_LEFT;
    case CellAlignH::Centre: return LXW_ALIGN_CENTER;
    case CellAlignH::Right: return LXW_ALIGN_RIGHT;
    case CellAlignH::Justify: return LXW_ALIGN_JUSTIFY;
    case CellAlignH::General: break;
    }
    return LXW_ALIGN_NONE;
}

}  // namespace

namespace {

/// @short One part of a workbook packed on several threads at once, as
/// parallel gzip does: the part's bytes are cut into blocks, each packed on
/// its own with the 32 KB before it as its dictionary and ended on a byte
/// boundary, so that the blocks joined make one deflate stream. minizip
/// takes them as they are (its raw mode), with the size and checksum of
/// the bytes they hold.
class ParallelDeflate {
public:
    ParallelDeflate(zipFile file, int level)
        : m_file(file), m_level(level), m_blocks(std::max(1, std::min(QThread::idealThreadCount(), 8)))
    {
    }
    zipFile File() const { return m_file; }

    bool Write(const void* data, unsigned length)
    {
        m_input.append(static_cast<const char*>(data), qsizetype(length));
        return m_input.size() - m_dictionary < kBlockBytes * m_blocks || PackRound();
    }
    /// Packs what is left, ends the stream and closes the part.
    bool Close(int (*closeRaw)(zipFile, ZPOS64_T, uLong))
    {
        if (m_input.size() > m_dictionary && !PackRound())
            return false;
        // An empty last block with fixed codes ends the stream.
        static const char kLastBlock[] = {0x03, 0x00};
        return WriteRaw(kLastBlock, sizeof kLastBlock) && closeRaw(m_file, m_size, m_crc) == ZIP_OK;
    }

private:
    static constexpr qsizetype kBlockBytes = 1 << 20;
    static constexpr qsizetype kWindowBytes = 32768;

    struct Block {
        qsizetype start = 0;
        qsizetype length = 0;
        uLong crc = 0;
        QByteArray packed;
        bool ok = false;
    };

    void Pack(Block& block) const
    {
        const auto* input = reinterpret_cast<const Bytef*>(m_input.constData());
        block.crc = crc32_z(0, input + block.start, size_t(block.length));
        z_stream stream{};
        if (deflateInit2(&stream, m_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        const qsizetype window = std::min(block.start, kWindowBytes);
        bool ok = window == 0 || deflateSetDictionary(&stream, input + block.start - window, uInt(window)) == Z_OK;
        block.packed.resize(qsizetype(deflateBound(&stream, uLong(block.length))) + 64);
        stream.next_in = const_cast<Bytef*>(input + block.start);
        stream.avail_in = uInt(block.length);
        stream.next_out = reinterpret_cast<Bytef*>(block.packed.data());
        stream.avail_out = uInt(block.packed.size());
        while (ok) {
            const int result = deflate(&stream, Z_SYNC_FLUSH);
            ok = result == Z_OK || result == Z_BUF_ERROR;
            if (!ok || (stream.avail_in == 0 && stream.avail_out > 0))
                break;
            const qsizetype used = block.packed.size() - qsizetype(stream.avail_out);
            block.packed.resize(block.packed.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(block.packed.data()) + used;
            stream.avail_out = uInt(block.packed.size() - used);
        }
        block.packed.resize(block.packed.size() - qsizetype(stream.avail_out));
        block.ok = ok;
        deflateEnd(&stream);
    }

    bool PackRound()
    {
        std::vector<Block> blocks;
        for (qsizetype start = m_dictionary; start < m_input.size(); start += kBlockBytes)
            blocks.push_back({start, std::min(kBlockBytes, m_input.size() - start), 0, {}, false});
        std::vector<std::thread> helpers;
        for (size_t b = 1; b < blocks.size(); ++b)
            helpers.emplace_back([this, &blocks, b] { Pack(blocks[b]); });
        Pack(blocks.front());
        for (std::thread& helper : helpers)
            helper.join();
        for (const Block& block : blocks) {
            if (!block.ok || !WriteRaw(block.packed.constData(), block.packed.size()))
                return false;
            m_crc = crc32_combine(m_crc, block.crc, z_off_t(block.length));
            m_size += ZPOS64_T(block.length);
        }
        // The last 32 KB stay as the next block's dictionary.
        const qsizetype keep = std::min(m_input.size(), kWindowBytes);
        m_input.remove(0, m_input.size() - keep);
        m_dictionary = keep;
        return true;
    }

    bool WriteRaw(const char* data, qsizetype length);

    zipFile m_file;
    int m_level;
    int m_blocks;
    QByteArray m_input;        // the dictionary, then the bytes not yet packed
    qsizetype m_dictionary = 0;
    uLong m_crc = 0;
    ZPOS64_T m_size = 0;
};

// The part being packed on this thread by ParallelDeflate, if any.
thread_local std::unique_ptr<ParallelDeflate> t_parallelPart;

template <class Function>
Function NextZipCall(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using WriteInZip = int (*)(zipFile, const void*, unsigned);

bool ParallelDeflate::WriteRaw(const char* data, qsizetype length)
{
    static const WriteInZip next = NextZipCall<WriteInZip>("zipWriteInFileInZip");
    for (qsizetype done = 0; done < length;) {
        const unsigned chunk = unsigned(std::min<qsizetype>(length - done, 1 << 30));
        if (!next || next(m_file, data + done, chunk) != ZIP_OK)
            return false;
        done += chunk;
    }
    return true;
}

/// Set while CloseBook runs: once true, what the book's parts would pack is
/// dropped, so that a book no one will keep is done with quickly. The
/// library is left to finish its own way, which frees all it made.
thread_local const std::atomic<bool>* t_dropParts = nullptr;

bool PartsDropped()
{
    return t_dropParts && t_dropParts->load(std::memory_order_relaxed);
}

/// Closes a book, that is writes it out, with the parts packed at our level.
lxw_error CloseBook(lxw_workbook* book, const std::atomic<bool>* drop = nullptr)
{
    t_workbookZipLevel = kWorkbookZipLevel;
    t_dropParts = drop;
    const lxw_error closed = workbook_close(book);
    t_dropParts = nullptr;
    t_workbookZipLevel = -1;
    // A close that failed inside a part leaves it behind, tied to a zip
    // file that is gone.
    t_parallelPart.reset();
    return closed;
}

}  // namespace

// While a book is written, its parts are packed by ParallelDeflate: the
// call that opens a part opens it raw instead, and the calls that write
// and close it come here.
extern "C" int zipWriteInFileInZip(zipFile file, const void* buf, unsigned len)
{
    if (PartsDropped())
        return ZIP_OK;
    if (t_parallelPart && t_parallelPart->File() == file)
        return t_parallelPart->Write(buf, len) ? ZIP_OK : ZIP_ERRNO;
    static const WriteInZip next = NextZipCall<WriteInZip>("zipWriteInFileInZip");
    return next ? next(file, buf, len) : ZIP_INTERNALERROR;
}

extern "C" int zipCloseFileInZip(zipFile file)
{
    using Close = int (*)(zipFile);
    using CloseRaw = int (*)(zipFile, ZPOS64_T, uLong);
    if (t_parallelPart && t_parallelPart->File() == file) {
        static const CloseRaw closeRaw = NextZipCall<CloseRaw>("zipCloseFileInZipRaw64");
        const std::unique_ptr<ParallelDeflate> part = std::move(t_parallelPart);
        return closeRaw && part->Close(closeRaw) ? ZIP_OK : ZIP_ERRNO;
    }
    static const Close next = NextZipCall<Close>("zipCloseFileInZip");
    return next ? next(file) : ZIP_INTERNALERROR;
}

// libxlsxwriter packs its parts at zlib's default level, on one thread, and
// offers no setting for it; packing was then a third of a large export's
// time. Its calls into minizip come here first (a definition in the program
// comes before the shared library's): while CloseBook runs, a part is
// opened raw and packed by ParallelDeflate at our level; every other call
// is passed on unchanged.
extern "C" int zipOpenNewFileInZip4_64(zipFile file, const char* filename, const zip_fileinfo* info,
                                       const void* localExtra, uInt localExtraSize, const void* globalExtra,
                                       uInt globalExtraSize, const char* comment, int method, int level, int raw,
                                       int windowBits, int memLevel, int strategy, const char* password,
                                       uLong crcForCrypting, uLong versionMadeBy, uLong flagBase, int zip64)
{
    using Open = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*, uInt,
                         const char*, int, int, int, int, int, int, const char*, uLong, uLong, uLong, int);
    static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!next)
        return ZIP_INTERNALERROR;
    if (t_workbookZipLevel < 0 || method != Z_DEFLATED || raw)
        return next(file, filename, info, localExtra, localExtraSize, globalExtra, globalExtraSize, comment, method,
                    level, raw, windowBits, memLevel, strategy, password, crcForCrypting, versionMadeBy, flagBase,
                    zip64);
    t_parallelPart.reset();
    const int opened = next(file, filename, info, localExtra, localExtraSize, globalExtra, globalExtraSize, comment,
                            method, t_workbookZipLevel, 1, windowBits, memLevel, strategy, password, crcForCrypting,
                            versionMadeBy, flagBase, zip64);
    if (opened == ZIP_OK)
        t_parallelPart = std::make_unique<ParallelDeflate>(file, t_workbookZipLevel);
    return opened;
}

bool IsXmlWorkbookPath(const QString& path)
{
    return path.right(5).compare(QStringLiteral(".xlsx"), Qt::CaseInsensitive) == 0;
}

QString WorkbookExtensionFor(const QString& preferred, qint64 rows)
{
    if (rows > kXlsSheetRows && preferred.compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("xlsx");
    return preferred;
}

bool ResolveWorkbookTarget(QString& path, QString* error)
{
    if (IsXmlWorkbookPath(path) || !FindOfficeProgram().isEmpty())
        return true;
    const QFileInfo info(path);
    const QString xlsx = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".xlsx"));
    if (!AskYesNo(LoadString(FoundationText::XlsNeedsOffice).arg(QFileInfo(xlsx).fileName()))) {
        if (error)
            *error = QStringLiteral("LibreOffice is needed for .xls and was not found");
        return false;
    }
    path = xlsx;
    return true;
}

// ---------------------------------------------------------------- writing

struct CWorkbook::Scratch {
    QTemporaryDir folder;
    QString book;
};

CWorkbook::CWorkbook() = default;

CWorkbook::~CWorkbook()
{
    release();
}

void CWorkbook::release()
{
    if (m_book) {
        // Closing frees the book; the scratch file it leaves, without its
        // contents, goes with the temporary folder.
        static const std::atomic<bool> drop = true;
        CloseBook(m_book, &drop);
        m_book = nullptr;
    }
    qDeleteAll(m_sheets);
    m_sheets.clear();
    m_formats.clear();
    m_pictures.clear();
    m_scratch.reset();
}

bool CWorkbook::Create(const QString& targetPath)
{
    release();
    m_failed = false;
    m_xml = IsXmlWorkbookPath(targetPath);
    m_scratch = std::make_unique<Scratch>();
    if (!m_scratch->folder.isValid()) {
        m_scratch.reset();
        return false;
    }
    m_scratch->book = m_scratch->folder.filePath(QStringLiteral("book.xlsx"));
    const QByteArray fileName = QFile::encodeName(m_scratch->book);
    QByteArray tmp = QFile::encodeName(m_scratch->folder.path());
    lxw_workbook_options options = {};
    options.tmpdir = tmp.data();
    options.constant_memory = m_constantMemory ? LXW_TRUE : LXW_FALSE;
    m_book = workbook_new_opt(fileName.constData(), &options);
    if (!m_book)
        m_scratch.reset();
    return m_book != nullptr;
}

bool CWorkbook::CreateFor(QString& path, QString* error)
{
    if (!ResolveWorkbookTarget(path, error))
        return false;
    if (Create(path))
        return true;
    if (error)
        *error = QStringLiteral("the workbook could not be created");
    return false;
}

void CWorkbook::SetDefaultFont(const QString& name, double size)
{
    m_defaultFont = name;
    m_defaultSize = size;
}

int CWorkbook::AddFormat(const WorkbookCellFormat& cell)
{
    if (!m_book)
        return -1;
    lxw_format* format = workbook_add_format(m_book);
    if (!format)
        return -1;
    format_set_font_name(format, (cell.fontName.isEmpty() ? m_defaultFont : cell.fontName).toUtf8().constData());
    format_set_font_size(format, cell.fontSize > 0 ? cell.fontSize : m_defaultSize);
    if (cell.bold)
        format_set_bold(format);
    if (cell.alignH != CellAlignH::General)
        format_set_align(format, LibraryAlignH(cell.alignH));
    format_set_align(format, cell.alignV == CellAlignV::Top ? LXW_ALIGN_VERTICAL_TOP : LXW_ALIGN_VERTICAL_CENTER);
    if (cell.thinBorder) {
        format_set_border(format, LXW_BORDER_THIN);
        format_set_border_color(format, cell.borderColour);
    }
    if (cell.solidFill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, cell.fillColour);
    }
    if (!cell.numberFormat.isEmpty())
        format_set_num_format(format, cell.numberFormat.toUtf8().constData());
    else if (cell.builtInNumberFormat > 0)
        format_set_num_format_index(format, uint8_t(cell.builtInNumberFormat));
    if (cell.wrap)
        format_set_text_wrap(format);
    m_formats.append(format);
    return int(m_formats.size() - 1);
}

CWorkbookSheet* CWorkbook::AddSheet(const QString& name)
{
    if (!m_book)
        return nullptr;
    const QByteArray sheetName = SheetName(name);
    lxw_worksheet* sheet = workbook_add_worksheet(m_book, sheetName.isEmpty() ? nullptr : sheetName.constData());
    if (!sheet)
        return nullptr;
    m_sheets.append(new CWorkbookSheet(this, sheet));
    return m_sheets.last();
}

bool CWorkbook::Save(const QString& targetPath, QString* savedPath, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        release();
        return false;
    };
    if (!m_book)
        return fail(QStringLiteral("no workbook was made"));
    if (m_failed)
        return fail(QStringLiteral("a cell could not be written"));
    // A Cancel asked of the shown wait window stops the writing out, and
    // nothing is put in place.
    if (WaitCancelAsked())
        return fail(LoadString(TableWriterText::WorkbookCancelled));
    // Writing out a large book takes seconds: it runs on a helper thread
    // while a shown wait window keeps painting. CloseBook writes the scratch
    // file and frees the book. The library's own words leave out the
    // system's (a full disk): they are kept from the thread that wrote.
    std::atomic<bool> cancelled = false;
    const auto close = [book = m_book, &cancelled] {
        errno = 0;
        const lxw_error result = CloseBook(book, &cancelled);
        return std::pair(result, errno);
    };
    std::pair<lxw_error, int> closing;
    if (GetWaitWindow()) {
        auto running = std::async(std::launch::async, close);
        do {
            if (IWaitWindow* wait = GetWaitWindow())
                wait->Pump();
            if (WaitCancelAsked())
                cancelled = true;
        } while (running.wait_for(std::chrono::milliseconds(kWaitPaintIntervalMs)) != std::future_status::ready);
        closing = running.get();
    } else {
        closing = close();
    }
    const auto [closed, cause] = closing;
    m_book = nullptr;
    if (cancelled)
        return fail(LoadString(TableWriterText::WorkbookCancelled));
    if (closed != LXW_NO_ERROR) {
        QString reason = QString::fromUtf8(lxw_strerror(closed));
        if (cause != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(cause)));
        return fail(QStringLiteral("the workbook could not be written: %1").arg(reason));
    }
    QString made = m_scratch->book;
    if (!m_xml) {
        // LibreOffice takes seconds and tells nothing of its progress: a
        // wait window of its own when none is shown, whose line counts the
        // seconds, and a Cancel that stops it. Its output stays in the
        // scratch folder, which goes with the book.
        const QString converting = LoadString(FoundationText::ConvertingToXls);
        const WaitWindowScope waiting(converting);
        const WaitCancelScope cancellable;
        TimedWaitLine line;
        QString why;
        const OfficeConvertResult result =
            ConvertWithOffice(m_scratch->book, QString::fromLatin1(kXlsFormat), m_scratch->folder.path(), made, why,
                              kXlsTimeoutMs, [&](int) { return line.Show(converting); });
        if (result == OfficeConvertResult::Stopped)
            return fail(LoadString(FoundationText::XlsCancelled));
        if (result != OfficeConvertResult::Converted)
            return fail(why);
    }

    if (WaitCancelAsked())
        return fail(LoadString(TableWriterText::WorkbookCancelled));

    // A target that cannot be written (in use, a folder of that name) gives
    // way to numbered names beside it.
    // The target's own reason is told when no name could be written (a
    // full disk fails every name for the same reason).
    int counter = 1;
    QString targetReason;
    for (QString candidate = targetPath;; candidate = MakeNumberedName(targetPath, counter)) {
        QString reason;
        bool refused = false;
        if (ReplaceFileByCopy(made, candidate, &reason, &refused)) {
            if (savedPath)
                *savedPath = candidate;
            release();
            return true;
        }
        // A project file in use, or another file's log name: the user hears
        // that, and no other name is written in its stead.
        if (refused)
            return fail(reason);
        if (candidate == targetPath)
            targetReason = reason;
        if (counter > kMaxNumberedNames)
            break;
    }
    return fail(QStringLiteral("the workbook could not be saved as %1 or a numbered name beside it: %2")
                    .arg(targetPath, targetReason));
}

lxw_format* CWorkbookSheet::formatOf(int format) const
{
    return format >= 0 && format < m_book->m_formats.size() ? m_book->m_formats.at(format) : nullptr;
}

int CWorkbookSheet::MaxRows() const
{
    return m_book->m_xml ? int(LXW_ROW_MAX) : kXlsMaxRows;
}

int CWorkbookSheet::MaxColumns() const
{
    return m_book->m_xml ? int(LXW_COL_MAX) : kXlsMaxColumns;
}

void CWorkbookSheet::HideGridlines()
{
    worksheet_gridlines(m_sheet, LXW_HIDE_ALL_GRIDLINES);
}

bool CWorkbookSheet::SetColumnWidth(int first, int last, double width)
{
    if (first < 0 || last < first || last >= MaxColumns())
        return false;
    return worksheet_set_column(m_sheet, lxw_col_t(first), lxw_col_t(last), std::clamp(width, 0.0, kMaxColumnWidth),
                                nullptr)
        == LXW_NO_ERROR;
}

bool CWorkbookSheet::SetRowHeight(int row, double height)
{
    if (row < 0 || row >= MaxRows())
        return false;
    height = std::clamp(height, 0.0, kMaxRowHeight);
    if (worksheet_set_row(m_sheet, lxw_row_t(row), height, nullptr) != LXW_NO_ERROR)
        return false;
    m_rowHeights.insert(row, height);
    return true;
}

double CWorkbookSheet::RowHeight(int row) const
{
    return m_rowHeights.value(row, CWorkbook::kDefaultRowHeight);
}

bool CWorkbookSheet::WriteString(int row, int column, const QString& text, int format)
{
    if (row < 0 || column < 0 || row >= MaxRows() || column >= MaxColumns())
        return false;
    const bool ok = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                           CutToUtf8(text, kMaxCellText).constData(), formatOf(format))
        == LXW_NO_ERROR;
    m_book->m_failed |= !ok;
    return ok;
}

bool CWorkbookSheet::WriteNumber(int row, int column, double value, int format)
{
    if (row < 0 || column < 0 || row >= MaxRows() || column >= MaxColumns() || !std::isfinite(value))
        return false;
    const bool ok = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, formatOf(format))
        == LXW_NO_ERROR;
    m_book->m_failed |= !ok;
    return ok;
}

bool CWorkbookSheet::WriteBlank(int row, int column, int format)
{
    if (row < 0 || column < 0 || row >= MaxRows() || column >= MaxColumns())
        return false;
    return worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), formatOf(format)) == LXW_NO_ERROR;
}

bool CWorkbookSheet::InsertPicture(int row, int column, const QByteArray& picture, double scale)
{
    if (row < 0 || column < 0 || row >= MaxRows() || column >= MaxColumns() || picture.isEmpty())
        return false;
    m_book->m_pictures.append(picture);
    const QByteArray& kept = m_book->m_pictures.last();
    lxw_image_options options = {};
    options.x_scale = scale;
    options.y_scale = scale;
    return worksheet_insert_image_buffer_opt(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                             reinterpret_cast<const unsigned char*>(kept.constData()),
                                             size_t(kept.size()), &options)
        == LXW_NO_ERROR;
}

// ---------------------------------------------------------------- reading

namespace {

bool Fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

/// The current element's name without its namespace prefix. It is a string
/// of its own: a view would outlive the tag name it was taken from.
QString LocalName(const CXmlDoc& doc)
{
    QString tag = doc.GetTagName(doc.CurrentPosition());
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? tag : tag.remove(0, colon + 1);
}

/// Calls visit() with the cursor on each child element of the current one.
template <typename Visit>
void ForEachChild(CXmlDoc& doc, Visit visit)
{
    if (!doc.EnterElement())
        return;
    while (doc.FindElement())
        visit();
    doc.LeaveElement();
}

/// The concatenated text of every "t" element below the current one (rich
/// text runs split a string into several). Runs nest as deep as the file
/// says: they are walked with a count of levels, not with the stack.
QString CollectText(CXmlDoc& doc)
{
    QString text;
    if (!doc.EnterElement())
        return text;
    qsizetype depth = 1;
    while (depth > 0) {
        if (!doc.FindElement()) {
            doc.LeaveElement();
            --depth;
            continue;
        }
        const QString name = LocalName(doc);
        if (name == u"t")
            text += doc.GetElementData();
        else if (name == u"r" && doc.EnterElement())
            ++depth;
    }
    return text;
}

/// Undoes the _xHHHH_ escapes that workbooks use for control characters.
QString UnescapeOoxml(const QString& text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

bool ParseXml(const QByteArray& bytes, CXmlDoc& doc)
{
    QString text = QString::fromUtf8(bytes);
    // The declaration is no element; the reader wants the root first.
    if (text.startsWith(QStringLiteral("<?xml"))) {
        const qsizetype end = text.indexOf(QStringLiteral("?>"));
        if (end > 0)
            text.remove(0, end + 2);
    }
    return doc.SetDoc(text.trimmed());
}

/// "BC12" -> row 11, column 54; false for a malformed reference.
bool CellPosition(QStringView reference, int& row, int& column)
{
    qint64 c = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (c > kMaxReadColumns)
            return false;
    }
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > kMaxReadRows)
        return false;
    row = r - 1;
    column = int(c - 1);
    return true;
}

bool IsDateFormatCode(const QString& code)
{
    // Quoted literals and colours say nothing about the kind of value.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (const QChar ch : code) {
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u'[')
            bracket = true;
        else if (ch == u']')
            bracket = false;
        else if (!quoted && !bracket)
            plain.append(ch.toLower());
    }
    return plain.contains(u'd') || plain.contains(u'y') || (plain.contains(u'm') && !plain.contains(u'0'))
        || plain.contains(u'h');
}

/// The styles whose number format shows a date, by style index.
QList<bool> ReadDateStyles(const QByteArray& bytes)
{
    QList<bool> dates;
    CXmlDoc doc;
    if (bytes.isEmpty() || !ParseXml(bytes, doc) || !doc.FindElement())
        return dates;
    QHash<int, bool> custom;
    ForEachChild(doc, [&] {
        const QString name = LocalName(doc);
        if (name == u"numFmts") {
            ForEachChild(doc, [&] {
                custom.insert(doc.GetElementAttribute(u"numFmtId").toInt(),
                              IsDateFormatCode(doc.GetElementAttribute(u"formatCode")));
            });
        } else if (name == u"cellXfs") {
            ForEachChild(doc, [&] {
                const int id = doc.GetElementAttribute(u"numFmtId").toInt();
                // 14 to 22 and 45 to 47 are the built-in dates and times;
                // 27 to 36 and 50 to 58 those of East Asian locales.
                dates.append((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
                             (id >= 50 && id <= 58) || custom.value(id, false));
            });
        }
    });
    return dates;
}

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

bool ReadXlsx(const QString& path, int sheetIndex, WorkbookSheetContent& sheet, QString* error)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return Fail(error, QStringLiteral("the workbook is no readable zip archive"));
    struct Closer {
        unzFile zip;
        ~Closer() { unzClose(zip); }
    } closer{zip};

    QByteArray bytes;
    CXmlDoc book;
    if (!ReadZipPart(zip, "xl/workbook.xml", bytes, kMaxPartBytes) || !ParseXml(bytes, book) || !book.FindElement())
        return Fail(error, QStringLiteral("the workbook has no readable list of sheets"));
    QStringList sheetIds;
    QStringList sheetNames;
    bool from1904 = false;
    ForEachChild(book, [&] {
        const QString part = LocalName(book);
        if (part == u"workbookPr") {
            const QString system = book.GetElementAttribute(u"date1904").trimmed();
            from1904 = system == u"1" || system.compare(u"true", Qt::CaseInsensitive) == 0;
        }
        if (part != u"sheets")
            return;
        ForEachChild(book, [&] {
            sheetNames.append(book.GetElementAttribute(u"name"));
            sheetIds.append(book.GetElementAttribute(u"r:id"));
        });
    });
    if (sheetIndex < 0 || sheetIndex >= sheetIds.size())
        return Fail(error, QStringLiteral("the workbook has no sheet %1").arg(sheetIndex + 1));
    sheet.name = sheetNames.at(sheetIndex);

    QString target = QStringLiteral("worksheets/sheet%1.xml").arg(sheetIndex + 1);
    CXmlDoc relations;
    if (ReadZipPart(zip, "xl/_rels/workbook.xml.rels", bytes, kMaxPartBytes) && ParseXml(bytes, relations) &&
        relations.FindElement()) {
        ForEachChild(relations, [&] {
            if (relations.GetElementAttribute(u"Id") == sheetIds.at(sheetIndex))
                target = relations.GetElementAttribute(u"Target");
        });
    }
    if (target.startsWith(QLatin1Char('/')))
        target.remove(0, 1);
    else
        target.prepend(QStringLiteral("xl/"));
    if (target.contains(QStringLiteral("..")))
        return Fail(error, QStringLiteral("the workbook names its sheet outside the archive"));

    QStringList shared;
    if (ReadZipPart(zip, "xl/sharedStrings.xml", bytes, kMaxPartBytes)) {
        CXmlDoc strings;
        if (!ParseXml(bytes, strings) || !strings.FindElement())
            return Fail(error, QStringLiteral("the workbook's shared texts are damaged"));
        ForEachChild(strings, [&] { shared.append(UnescapeOoxml(CollectText(strings))); });
    }
    QByteArray styles;
    ReadZipPart(zip, "xl/styles.xml", styles, kMaxPartBytes);
    const QList<bool> dateStyles = ReadDateStyles(styles);

    CXmlDoc data;
    if (!ReadZipPart(zip, target.toUtf8().constData(), bytes, kMaxPartBytes) || !ParseXml(bytes, data) ||
        !data.FindElement())
        return Fail(error, QStringLiteral("the sheet %1 is missing or damaged").arg(sheet.name));
    bool damaged = false;
    ForEachChild(data, [&] {
        if (LocalName(data) != u"sheetData")
            return;
        ForEachChild(data, [&] {   // rows
            ForEachChild(data, [&] {   // cells
                if (LocalName(data) != u"c")
                    return;
                int row = 0;
                int column = 0;
                if (!CellPosition(data.GetElementAttribute(u"r"), row, column)) {
                    damaged = true;
                    return;
                }
                const QString type = data.GetElementAttribute(u"t");
                const int style = data.GetElementAttribute(u"s").toInt();
                QString value;
                bool hasValue = false;
                ForEachChild(data, [&] {
                    const QString name = LocalName(data);
                    if (name == u"v") {
                        value = data.GetElementData();
                        hasValue = true;
                    } else if (name == u"is") {
                        value = UnescapeOoxml(CollectText(data));
                        hasValue = true;
                    }
                });
                if (!hasValue)
                    return;
                WorkbookCell cell;
                if (type == u"s") {
                    bool ok = false;
                    const int index = value.toInt(&ok);
                    if (!ok || index < 0 || index >= shared.size()) {
                        damaged = true;
                        return;
                    }
                    cell.kind = WorkbookCell::Text;
                    cell.text = shared.at(index);
                } else if (type == u"inlineStr" || type == u"str") {
                    cell.kind = WorkbookCell::Text;
                    cell.text = UnescapeOoxml(value);
                } else if (type == u"b") {
                    cell.kind = WorkbookCell::Boolean;
                    cell.number = value.trimmed() == u"1" ? 1 : 0;
                    cell.text = NumberText(cell.number);
                } else if (type == u"e") {
                    cell.kind = WorkbookCell::Text;
                    cell.text = value;
                } else {
                    bool ok = false;
                    cell.number = value.toDouble(&ok);
                    if (!ok) {
                        damaged = true;
                        return;
                    }
                    cell.kind = style >= 0 && style < dateStyles.size() && dateStyles.at(style) ? WorkbookCell::Date
                                                                                                 : WorkbookCell::Number;
                    cell.text = NumberText(cell.number);
                    if (cell.kind == WorkbookCell::Date)
                        cell.number = OleDaysOfSheetSerial(cell.number, from1904);
                }
                sheet.cells.insert({row, column}, cell);
                sheet.rows = std::max(sheet.rows, row + 1);
                sheet.columns = std::max(sheet.columns, column + 1);
            });
        });
    });
    if (damaged)
        return Fail(error, QStringLiteral("the sheet %1 holds damaged cells").arg(sheet.name));
    return true;
}

double OleDaysOfText(const char* text, int type)
{
    const QString value = QString::fromUtf8(text);
    QDate date;
    QTime time(0, 0);
    if (type == FREEXL_CELL_TIME) {
        time = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
        date = kOleDayZero;
    } else if (type == FREEXL_CELL_DATE) {
        date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    } else {
        const QDateTime both = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        date = both.date();
        time = both.time();
    }
    if (!date.isValid() || !time.isValid())
        return 0;
    return double(kOleDayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

// freexl has read past its buffers on hostile files: it runs in a child
// that may take memory in proportion to the file, and some minutes.
[[maybe_unused]] SheetReaderLimits XlsReaderLimits(qint64 fileBytes)
{
    constexpr qint64 kMinimumBudget = qint64(512) << 20;
    constexpr qint64 kBytesPerFileByte = 64;
    SheetReaderLimits limits;
    limits.memoryBytes = std::max(kMinimumBudget, fileBytes * kBytesPerFileByte);
    return limits;
}

// freexl converts each directory entry's name with the length the file
// states, up to 64 KiB read from the one sector it holds on its stack; the
// name field holds 64 bytes. It also takes any sector number, however far
// past the file or among the chain's marks, as a place in the file. The
// directory is walked as the compound file's allocation table chains it: a
// chain that leaves the file or an entry that claims a longer name refuses
// the file before the library sees it. Whatever else is wrong is left to
// freexl.
bool XlsDirectoryFits(const QString& path)
{
    constexpr int kHeaderBytes = 512;
    constexpr qsizetype kEntryBytes = 128;
    constexpr qsizetype kNameLengthAt = 0x40;
    constexpr quint16 kNameFieldBytes = 64;
    constexpr quint32 kLastSector = 0xFFFFFFF9;   // above are the chain's marks
    constexpr quint32 kEndOfChain = 0xFFFFFFFE;
    constexpr int kHeaderFatSectors = 109;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() < kHeaderBytes)
        return true;
    const auto u16 = [](const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [](const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const quint16 shift = u16(header, 0x1E);
    if (shift != 9 && shift != 12)
        return true;
    const qint64 sectorBytes = qint64(1) << shift;
    // Sector n starts after the header's sector; a last one may be cut short.
    const qint64 sectorCount = std::max<qint64>(0, (file.size() - 1) / sectorBytes);
    const auto readSector = [&](quint32 index) {
        QByteArray bytes;
        if (index < sectorCount && file.seek((qint64(index) + 1) * sectorBytes))
            bytes = file.read(sectorBytes);
        return bytes;
    };
    // The allocation table's sectors: 109 named in the header, the rest in a
    // chain of sectors whose last entry names the next.
    QList<quint32> fatSectors;
    for (int i = 0; i < kHeaderFatSectors; ++i)
        fatSectors.append(u32(header, 0x4C + 4 * i));
    const qsizetype perSector = sectorBytes / 4;
    quint32 more = u32(header, 0x44);
    for (qint64 seen = 0; more <= kLastSector && seen < sectorCount; ++seen) {
        const QByteArray bytes = readSector(more);
        if (bytes.size() < sectorBytes)
            break;
        for (qsizetype i = 0; i + 1 < perSector; ++i)
            fatSectors.append(u32(bytes, 4 * i));
        more = u32(bytes, sectorBytes - 4);
    }
    // The sector after `sector`, or a number past the file where the table
    // does not say.
    QHash<quint32, QByteArray> fatCache;
    const auto next = [&](quint32 sector) -> quint32 {
        const qsizetype which = qsizetype(sector / quint32(perSector));
        if (which >= fatSectors.size() || fatSectors.at(which) > kLastSector)
            return ~0u;
        auto it = fatCache.find(quint32(which));
        if (it == fatCache.end())
            it = fatCache.insert(quint32(which), readSector(fatSectors.at(which)));
        const qsizetype at = 4 * qsizetype(sector % quint32(perSector));
        return at + 4 <= it->size() ? u32(*it, at) : ~0u;
    };
    QSet<quint32> walked;
    for (quint32 sector = u32(header, 0x30); sector != kEndOfChain; sector = next(sector)) {
        if (sector >= sectorCount || walked.contains(sector))
            return false;
        walked.insert(sector);
        const QByteArray bytes = readSector(sector);
        for (qsizetype entry = 0; entry + kNameLengthAt + 2 <= bytes.size(); entry += kEntryBytes)
            if (u16(bytes, entry + kNameLengthAt) > kNameFieldBytes)
                return false;
    }
    return true;
}

bool ReadXls(const QString& path, int sheetIndex, WorkbookSheetContent& sheet, QString* error)
{
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return Fail(error, QStringLiteral("the workbook could not be read"));
    }
    struct Closer {
        const void* handle;
        ~Closer() { freexl_close(handle); }
    } closer{handle};
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || sheetIndex < 0
        || unsigned(sheetIndex) >= count || freexl_select_active_worksheet(handle, unsigned(sheetIndex)) != FREEXL_OK)
        return Fail(error, QStringLiteral("the workbook has no sheet %1").arg(sheetIndex + 1));
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, unsigned(sheetIndex), &name) == FREEXL_OK && name)
        sheet.name = QString::fromUtf8(name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return Fail(error, QStringLiteral("the sheet %1 is damaged").arg(sheet.name));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                return Fail(error, QStringLiteral("the sheet %1 holds damaged cells").arg(sheet.name));
            WorkbookCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.kind = WorkbookCell::Number;
                cell.number = value.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = WorkbookCell::Number;
                cell.number = value.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                cell.kind = WorkbookCell::Text;
                cell.text = QString::fromUtf8(value.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.kind = WorkbookCell::Date;
                cell.number = OleDaysOfText(value.value.text_value, value.type);
                break;
            default:
                continue;
            }
            if (cell.kind != WorkbookCell::Text)
                cell.text = NumberText(cell.number);
            sheet.cells.insert({int(r), int(c)}, cell);
            sheet.rows = std::max(sheet.rows, int(r) + 1);
            sheet.columns = std::max(sheet.columns, int(c) + 1);
        }
    }
    return true;
}

}  // namespace

bool ReadWorkbookSheet(const QString& path, int sheetIndex, WorkbookSheetContent& sheet, QString* error)
{
    sheet = WorkbookSheetContent();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, QStringLiteral("the file cannot be opened: %1").arg(file.errorString()));
    const QByteArray head = file.read(8);
    file.close();
    bool read = false;
    if (head.startsWith("PK\x03\x04"))
        read = ReadXlsx(path, sheetIndex, sheet, error);
    else if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") && !XlsDirectoryFits(path))
        return Fail(error, LoadString(kXlsDirectoryDamagedText));
    else if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
#if defined(KORVAN_FUZZ_BUILD)
        // A fault of the reader must reach the fuzzer, which a child hides.
        read = ReadXls(path, sheetIndex, sheet, error);
#else
        read = ReadSheetInChild([&](WorkbookSheetContent& content, QString* why) {
            return ReadXls(path, sheetIndex, content, why);
        }, sheet, error, XlsReaderLimits(QFileInfo(path).size()));
#endif
    else
        return Fail(error, QStringLiteral("the file is no Excel workbook"));
    if (!read) {
        sheet = WorkbookSheetContent();
        return false;
    }
    // The used area starts at the first cell that holds a value.
    if (!sheet.cells.isEmpty()) {
        sheet.firstRow = sheet.rows;
        sheet.firstColumn = sheet.columns;
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            sheet.firstRow = std::min(sheet.firstRow, it.key().first);
            sheet.firstColumn = std::min(sheet.firstColumn, it.key().second);
        }
    }
    return true;
}

double OleDaysOfSheetSerial(double serial, bool from1904)
{
    if (from1904)
        return serial + 1462;
    return serial >= 1 && serial < 61 ? serial + 1 : serial;
}

double SheetSerialOfOleDays(double days)
{
    return days >= 2 && days < 61 ? days - 1 : days;
}
