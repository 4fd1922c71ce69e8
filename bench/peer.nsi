; The peer: an NSIS installer of the same payload to the same folder, with
; the same two shortcuts. makensis -DPAYLOAD=... -DOUT=... peer.nsi
Name "Velkorin 7.5"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES\Velkorin"
RequestExecutionLevel user
Page components
Page instfiles

Section "Velkorin 7.5"
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "/oname=Quorvane7.5.exe" "${PAYLOAD}"
    CreateShortcut "$DESKTOP\Velkorin7.5.lnk" "$INSTDIR\Quorvane7.5.exe"
    CreateDirectory "$SMPROGRAMS\Velkorin"
    CreateShortcut "$SMPROGRAMS\Velkorin\Velkorin7.5.lnk" "$INSTDIR\Quorvane7.5.exe"
SectionEnd
