// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <QCoreApplication>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A file command holds a few large arrays in turn: the file read, its curves,
// the file written, megabytes each. Faulting them in 4 KiB page by page costs
// more than the parsing, so the heap is grown ahead in one piece and offered
// to the kernel for 2 MiB pages, and memory freed by one array is kept for
// the next instead of going back to the system. The process is short-lived.
void* volatile heldProbe = nullptr; // see the end of prepareHeapForLargeArrays

void prepareHeapForLargeArrays()
{
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    // Grows the heap by the pad now, so that its new end is known.
    void* probe = std::malloc(HugePage);
    if (!probe)
        return;
    const auto from = (reinterpret_cast<std::uintptr_t>(probe) + HugePage - 1) & ~(HugePage - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(HugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The probe stays allocated: it covers the heap's unaligned start, which
    // has no 2 MiB pages, so every later array lands in the part that has.
    // It is never written, so it costs address space only; it is held here so
    // that a leak checker sees it kept on purpose.
    heldProbe = probe;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareHeapForLargeArrays();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int status = quarvel::cli::run(QCoreApplication::arguments(), out, err);
    out.flush();
    err.flush();
    return status;
}
