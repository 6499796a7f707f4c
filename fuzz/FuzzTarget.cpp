// One libFuzzer target per reader of outside input, all built from this file with the entry named
// by FERVOR_FUZZ_ENTRY (see fuzz/CMakeLists.txt). Build with clang and -DFERVOR_FUZZ=ON, and run a
// target under a scratch home folder so it never touches the real data folder:
//   tests/support/run_isolated.sh build/fuzz/fuzz/preset_file_fuzz "$(mktemp -d)" tests/fuzz/corpus/preset_file -runs=1000000
// (libFuzzer writes the inputs it finds into its first folder, so the seed corpus stays as it is).
// The same entries run in every CI build over the corpus and mutated inputs (core_tests).

#include "fuzz/AudioFileFuzzEntries.h"
#include "fuzz/JsonReplyFuzzEntry.h"
#include "fuzz/LibraryFileFuzzEntry.h"
#include "fuzz/PictureFileFuzzEntry.h"
#include "fuzz/PictureHeaderFuzzEntry.h"
#include "fuzz/ReaderFuzzEntries.h"
#include "fuzz/UserFileFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fervor::fuzz::initialiseFrameworkOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! FERVOR_FUZZ_ENTRY (data, size))
        std::abort();   // a broken promise is a finding

    return 0;
}
