// libFuzzer target for the reader of web replies (build with clang and -DFERVOR_FUZZ=ON):
//   build/fuzz/fuzz/json_reply_fuzz -max_total_time=60
// The same entry runs in every CI build over a fixed corpus and mutated inputs (online_tests).

#include "fuzz/JsonReplyFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! fuzzJsonReply (data, size))
        std::abort();

    return 0;
}
