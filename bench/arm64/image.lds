/*
 * Lays a module's code and data out at fixed addresses so that it can run
 * under an emulator, and gives every kernel service the module calls an
 * address of its own in a separate region, where the emulator answers the
 * call.  Everything the kernel's loader alone reads (exports, metadata,
 * patch sites, debug information) is dropped.
 */
ENTRY(__text_begin)

SECTIONS
{
	. = 0x400000;
	.text : { __text_begin = .; *(.text .text.*) __text_end = .; }
	. = ALIGN(0x1000);
	.rodata : { *(.rodata .rodata.*) }
	. = ALIGN(0x1000);
	.data : { *(.data .data.*) }
	.bss : { *(.bss .bss.*) }
	/DISCARD/ : { *(*) }
}

_printk = 0x100000;
kstrtoint = 0x100010;
of_find_compatible_node = 0x100020;
of_node_put = 0x100030;
of_property_count_elems_of_size = 0x100040;
of_property_read_string = 0x100050;
of_property_read_string_helper = 0x100060;
of_property_read_variable_u8_array = 0x100070;
of_property_read_variable_u16_array = 0x100080;
of_property_read_variable_u32_array = 0x100090;
__stack_chk_fail = 0x1000a0;
