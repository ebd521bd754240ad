// Stand-in for the plan computation until it is written: computes nothing and
// reports no error. Weak, so the real computation replaces it at link time.
#include "navengine.h"

extern "C" KRV_API __attribute__((weak)) int KRV_STDCALL PlanBuild(int* error) {
    if (error) *error = 0;
    return 0;
}
