/* Start-up: the data copied from flash to RAM, the rest zeroed, then the
   main loop.  IMAGE_NUMBER makes each image of the build its own. */
#include "firmware.h"

#ifndef IMAGE_NUMBER
#define IMAGE_NUMBER 1
#endif

extern unsigned char data_start[], data_end[], data_load[], bss_start[], bss_end[];

const char image_name[] = "firmware image";
volatile unsigned int image_number = IMAGE_NUMBER;
volatile unsigned int ticks;

void reset_handler(void)
{
    unsigned char *to = data_start;
    const unsigned char *from = data_load;
    while (to < data_end)
        *to++ = *from++;
    for (to = bss_start; to < bss_end; to++)
        *to = 0;
    for (;;)
        blink(image_number);
}

void fault_handler(void)
{
    for (;;) {
    }
}

void tick_handler(void) { ticks++; }
