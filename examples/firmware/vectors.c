/* The vector table at the start of flash: the stack's top, then the
   handlers. */
#include "firmware.h"

#define RAM_END 0x00210000u

__attribute__((section(".vectors"), used))
const unsigned long vectors[] = {
    RAM_END,
    (unsigned long)reset_handler,
    (unsigned long)fault_handler,
    (unsigned long)tick_handler,
};
