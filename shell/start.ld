/* The installer's whole image, in place of the linker's own script: its entry
   point, no C runtime start-up, and five sections, each padded to the file's
   512 bytes. The import table lies in the read-only data, as Microsoft's
   linker puts it, rather than in a writable section of its own: the loader
   makes the address table writable while it binds it. Any other section
   fails the link (--orphan-handling=error). */
ENTRY(_ProcessStart)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ : {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    /* Nothing runs static constructors or destructors. */
    __static_constructors = .;
    KEEP(*(.ctors)) KEEP(*(.ctors.*)) KEEP(*(.dtors)) KEEP(*(.dtors.*))
    ASSERT(. == __static_constructors, "a static constructor needs the C runtime's start-up");
  }
  /* The linker takes the import directory from .idata$2 to .idata$4 and the
     address table from .idata$5 to .idata$6, image-relative. */
  .rdata BLOCK(__section_alignment__) : {
    *(.rdata)
    *(SORT(.rdata$*))
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$2))
    KEEP(SORT(*)(.idata$3))
    LONG(0); LONG(0); LONG(0); LONG(0); LONG(0);  /* the directory's end */
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP(SORT(*)(.idata$6))
    KEEP(SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) : {
    *(.data)
    *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) : {
    *(.bss)
    *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4) {
    KEEP(*(.rsrc))
    KEEP(*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) : {
    *(.reloc)
  }
  /DISCARD/ : {
    *(.drectve)
    *(.note.GNU-stack)
    *(.debug*)
  }
}
