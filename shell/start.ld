/* Linked into the installer: its entry point, and a guard that it needs
   nothing from the C runtime's start-up, which would run static constructors. */
ENTRY(_ProcessStart)
ASSERT(___DTOR_LIST__ - ___CTOR_LIST__ == 8, "a static constructor needs the C runtime's start-up")
