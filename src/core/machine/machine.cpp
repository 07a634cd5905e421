#include "machine.h"

#include <memory>

#ifdef ZILVART_CPU_NAMESPACE
namespace ZILVART_CPU_NAMESPACE {
#endif

Machine machine;

// Built in place: the record is too large for a temporary on a small stack.
void machine_clear() {
    std::destroy_at(&machine);
    std::construct_at(&machine);
}

#ifdef ZILVART_CPU_NAMESPACE
}  // namespace ZILVART_CPU_NAMESPACE
#endif
