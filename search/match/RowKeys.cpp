#include "search/match/RowKeys.h"

#include <algorithm>

namespace {

constexpr size_t kFirstSlots = 64;

} // namespace

void RowKeys::place(Part& part, quint32 hash, quint32 row) {
    if ((part.used + 1) * 2 > part.cells.size()) {
        std::vector<Slot> old(std::max(kFirstSlots, part.cells.size() * 2));
        old.swap(part.cells);
        const size_t mask = part.cells.size() - 1;
        for (const Slot& slot : old) {
            if (slot.row == 0)
                continue;
            size_t i = startOf(part, slot.hash);
            while (part.cells[i].row != 0)
                i = (i + 1) & mask;
            part.cells[i] = slot;
        }
    }
    const size_t mask = part.cells.size() - 1;
    size_t i = startOf(part, hash);
    while (part.cells[i].row != 0)
        i = (i + 1) & mask;
    part.cells[i] = {hash, row + 1};
    ++part.used;
}
