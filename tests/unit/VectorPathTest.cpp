#include "dsp/VectorPath.h"

#include <gtest/gtest.h>

namespace velunor
{
// Every x86-64 build, the Windows one too, runs the AVX2 loops where the processor has AVX2.
// The golden renders compare those loops with the baseline ones only where they run, so a build
// that left them out would pass the renders and lose the speed unnoticed.
TEST (VectorPath, TheAvx2LoopsRunWhereverTheProcessorHasAvx2)
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ (vectorPath::wide(), __builtin_cpu_supports ("avx2") != 0);
#else
    GTEST_SKIP() << "no AVX2 path on this architecture";
#endif
}
} // namespace velunor
