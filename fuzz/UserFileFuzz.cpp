// libFuzzer target for the user file reader (build with clang and -DFERVOR_FUZZ=ON):
//   build/fuzz/fuzz/user_file_fuzz -max_total_time=60
// The same entry runs in every CI build over a fixed corpus and mutated inputs (core_tests).

#include "fuzz/UserFileFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! fuzzUserFile (data, size))
        std::abort();

    return 0;
}
