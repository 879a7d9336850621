/* A LED on a port register, blinked a number of times a tick. */
#include "firmware.h"

#define LED_PORT (*(volatile unsigned int *)0x40020014u)

static unsigned int pattern[8] = {1, 0, 1, 0, 1, 1, 0, 0};

void blink(unsigned int times)
{
    unsigned int i;
    for (i = 0; i < times; i++) {
        unsigned int start = ticks;
        LED_PORT = pattern[i % 8];
        while (ticks == start) {
        }
    }
}
