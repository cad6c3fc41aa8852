/*
 * Takes tables below 4 MiB from calloc and larger ones 2 MiB-aligned; std::free releases both.
 */
#include "core/punkttabelle.h"

#include <sys/mman.h>

namespace punkttabelle_detail {

void* Nullspeicher(size_t Bytes)
{
    constexpr size_t gross = size_t(2) << 20;
    if (Bytes < 2 * gross) {
        void* p = std::calloc(1, Bytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    // Rounded up to whole steps: 5 MiB becomes 6.
    const size_t gerundet = (Bytes + gross - 1) / gross * gross;
    void* p = std::aligned_alloc(gross, gerundet);
    if (!p)
        throw std::bad_alloc();
    madvise(p, gerundet, MADV_HUGEPAGE); // only advice: without it the table works the same
    // Follows madvise because this first write faults the pages in.
    std::memset(p, 0, Bytes);
    return p;
}

} // namespace punkttabelle_detail
