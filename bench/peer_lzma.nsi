; The second peer: the first one with NSIS's strongest compressor, carrying
; the same ten pictures and icon as ours (what a skinned NSIS installer would
; bring along). makensis -DPAYLOAD=... -DASSETS=... -DOUT=... peer_lzma.nsi
SetCompressor /SOLID lzma
Icon "${ASSETS}/icon.ico"
!include "${__FILEDIR__}/peer.nsi"

Section "-pictures"
    InitPluginsDir
    SetOutPath "$PLUGINSDIR"
    File "${ASSETS}/*.bmp"
SectionEnd
