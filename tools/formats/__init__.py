"""The writers of the formats the installer carries and reads: the layout
description (pack_layout), the stored blocks (pack_block) and the seal of its
own file (seal_installer). Each is also the build's command that writes its
format and the header that tells the reader where the fields lie."""
