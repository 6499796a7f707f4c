// libFuzzer target for the processor's state chunk reader (build with clang and -DFERVOR_FUZZ=ON):
//   build/fuzz/fuzz/state_chunk_fuzz -max_total_time=60
// The same entry runs in every CI build over a fixed corpus and mutated inputs (core_tests).

#include "fuzz/StateChunkFuzzEntry.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The framework stays initialised until the process is gone: libFuzzer ends the run with
    // exit(), and a framework shutdown among the static destructors would meet the framework's
    // own statics already destroyed.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return fuzzStateChunk (data, size);
}
