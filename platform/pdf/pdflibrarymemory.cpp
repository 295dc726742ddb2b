#include "platform/pdf/pdflibrarymemory.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

/// Spans the library's pools hand back are 4 to 64 KB; larger areas (whole
/// reserved regions) still go back to the system.
constexpr size_t kMaxKept = 256 * 1024;

std::atomic<bool> g_keep{false};
std::atomic<qint64> g_kept{0};
/// The library's code, [begin, end): the calls it makes come from there.
std::atomic<uintptr_t> g_codeBegin{0};
std::atomic<uintptr_t> g_codeEnd{0};

int FindLibraryCode(dl_phdr_info* info, size_t, void*)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libQt6Pdf.so"))
        return 0;
    uintptr_t begin = UINTPTR_MAX;
    uintptr_t end = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        begin = std::min<uintptr_t>(begin, info->dlpi_addr + segment.p_vaddr);
        end = std::max<uintptr_t>(end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    if (begin < end) {
        g_codeBegin = begin;
        g_codeEnd = end;
    }
    return 1;
}

}  // namespace

bool KeepPdfLibraryMemory(bool keep)
{
    // The library is linked in, so it is loaded before any caller runs.
    if (keep && g_codeEnd == 0)
        dl_iterate_phdr(FindLibraryCode, nullptr);
    return g_keep.exchange(keep);
}

bool IsPdfLibraryMemoryKept()
{
    return g_keep;
}

qint64 PdfLibraryMemoryKept()
{
    return g_kept;
}

// Defined in the program, this madvise is the one the libraries it loads
// call; the C library's own calls do not come here.
extern "C" int madvise(void* address, size_t length, int advice) noexcept
{
    if (advice == MADV_DONTNEED && length <= kMaxKept && g_keep.load(std::memory_order_relaxed)) {
        const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
        if (caller >= g_codeBegin.load(std::memory_order_relaxed) &&
            caller < g_codeEnd.load(std::memory_order_relaxed)) {
            // The library frees only spans it can write to, and expects
            // zeros when it takes them again.
            std::memset(address, 0, length);
            g_kept.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
    }
    return int(syscall(SYS_madvise, address, length, advice));
}
