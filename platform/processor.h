#pragma once

namespace platform {

// Whether the processor and the system let a program use AVX2, as the C library found when the
// program started; false on other processors than x86-64.
bool processorHasAvx2();

}  // namespace platform
