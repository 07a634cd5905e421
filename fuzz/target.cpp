// One libFuzzer target: the reader named by ZILVART_FUZZ_READER (see CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ZILVART_FUZZ_READER(data, size);
    return 0;
}
