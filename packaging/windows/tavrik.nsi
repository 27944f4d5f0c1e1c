; The Windows installer of Tavrik (NSIS 3, Unicode).
;
;   makensis -DSTAGE=<folder> -DOUTFILE=<installer.exe> [-DVERSION=1.0.0] tavrik.nsi
;
; STAGE holds tavrik.exe and tavrik-check.exe with the Qt files that
; windeployqt laid out beside them (DLLs, platforms\, styles\, ...); all of
; it is installed. Settings.ini is never installed: the program keeps it
; beside itself when that folder is writable or already holds one (a
; portable copy), and in the user's application-data folder otherwise, as
; under Program Files.

Unicode true
SetCompressor /SOLID lzma

!ifndef STAGE
  !error "STAGE (the folder to install) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "tavrik-setup.exe"
!endif
!ifndef VERSION
  !define VERSION "1.0.0"
!endif

!define NAME "Tavrik"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrik"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "Software\${NAME}" "InstallDir"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!include "x64.nsh"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Tavrik требует 64-разрядной Windows."
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

; The uninstaller removes the whole folder, so the program goes to a folder
; of its own: one that is empty, new, or an earlier Tavrik's. Any other
; folder keeps the Next button disabled.
Function .onVerifyInstDir
  IfFileExists "$INSTDIR\tavrik.exe" ok
  FindFirst $0 $1 "$INSTDIR\*.*"
  loop:
    StrCmp $1 "" done
    StrCmp $1 "." next
    StrCmp $1 ".." next
    FindClose $0
    Abort
  next:
    FindNext $0 $1
    Goto loop
  done:
  FindClose $0
  ok:
FunctionEnd

Section "Tavrik" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The programs first, so that a stage without them fails here.
  File "${STAGE}\tavrik.exe"
  File "${STAGE}\tavrik-check.exe"
  File /r /x "Settings.ini" /x "tavrik.exe" /x "tavrik-check.exe" "${STAGE}\*.*"

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\tavrik.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\Удалить ${NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\${NAME}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tavrik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tavrik.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; What the installer put there, and a Settings.ini the program kept
  ; beside itself; the settings in the users' application-data folders
  ; stay theirs.
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\Удалить ${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  Delete "$INSTDIR\Settings.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${NAME}"
SectionEnd
