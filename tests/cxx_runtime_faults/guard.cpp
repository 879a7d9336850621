// A function-local static whose first value is known only at run time: its
// initialisation is guarded by the C++ runtime (__cxa_guard_acquire).
#include <string.h>

long FirstLength(const char *text);
long FirstLength(const char *text)
{
    static size_t length = strlen(text);
    return (long)length;
}
