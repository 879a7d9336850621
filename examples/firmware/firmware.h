#ifndef FIRMWARE_H
#define FIRMWARE_H

void reset_handler(void);
void fault_handler(void);
void tick_handler(void);
void blink(unsigned int times);

extern volatile unsigned int ticks;

#endif
