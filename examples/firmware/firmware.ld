/* A flash image at 0x00010000 (addresses of 24 bits, so objcopy writes S2
   records), its data copied to RAM at start. */
ENTRY(reset_handler)
MEMORY
{
    FLASH (rx)  : ORIGIN = 0x00010000, LENGTH = 256K
    RAM   (rwx) : ORIGIN = 0x00200000, LENGTH = 64K
}
SECTIONS
{
    .vectors : { KEEP(*(.vectors)) } > FLASH
    .text    : { *(.text .text.*) } > FLASH
    .rodata  : { *(.rodata .rodata.*) } > FLASH
    .data    : { data_start = .; *(.data .data.*) data_end = .; } > RAM AT > FLASH
    data_load = LOADADDR(.data);
    .bss (NOLOAD) : { bss_start = .; *(.bss .bss.* COMMON) bss_end = .; } > RAM
    /DISCARD/ : { *(.note* .comment .eh_frame* .interp .dynamic .gnu.hash .hash .dynsym .dynstr) }
}
