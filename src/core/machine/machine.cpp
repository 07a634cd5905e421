#include "machine.h"

#include <memory>

Machine machine;

// Built in place: the record is too large for a temporary on a small stack.
void machine_clear() {
    std::destroy_at(&machine);
    std::construct_at(&machine);
}
