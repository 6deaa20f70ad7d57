#include "platform/processor.h"

#if defined(__x86_64__)
// The C library's header is written in C, whose _Bool clang does not take in C++.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

namespace platform {

// The C library has asked the processor and the system already; asking again would cost a trip
// to the hypervisor on a virtual machine at every start.
bool processorHasAvx2() {
#if defined(__x86_64__)
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
#else
  return false;
#endif
}

}  // namespace platform
