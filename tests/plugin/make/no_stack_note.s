/* An assembler source without a .note.GNU-stack section, as hand-written
 * ones often are: the linker then asks for an executable stack, unless
 * told -z noexecstack. It defines nothing the plugin uses. */
	.text
	.globl	velk_no_stack_note
	.hidden	velk_no_stack_note
velk_no_stack_note:
