; The Velmora installer for 64-bit Windows. It installs for the current user only, with no
; administrator prompt, into %LOCALAPPDATA%\Programs\Velmora, adds a Start menu shortcut
; (and a desktop shortcut when asked for), and registers its uninstaller in Settings > Apps.
;   setup.exe /S            installs silently (/D=FOLDER, last, installs elsewhere)
;   setup.exe /S /DESKTOP   ... with the desktop shortcut
;   uninstall.exe /S        removes it silently
; Installing over an earlier version first runs that version's own uninstaller, so no file
; the new version no longer has stays behind.
;
; The build makes it (cmake/MakeInstaller.cmake), defining:
;   VERSION   the version, 1.2.3        VERSION4  the same in four parts, 1.2.3.0
;   STAGE     the staged install        FILES     the list of its files (velmoraFiles)
;   OUTFILE   the installer to write    ICON      the icon, when there is one

Target amd64-unicode  ; a 64-bit installer for a 64-bit game; Debian's Wine runs no 32-bit one
SetCompressor /SOLID lzma
SetDateSave off  ; installed files get the install's time, and the same sources the same installer
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PUBLISHER "The Velmora authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"

Name "Velmora"
Caption "Velmora ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
; A new version goes where the earlier one is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

;--------------------------------
; What the installer shows

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Velmora"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Explorer's Properties > Details of the installer itself.
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Velmora"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Velmora Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright ${PUBLISHER}, zlib licence"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "velmora-${VERSION}-win64-setup.exe"

;--------------------------------
; The files: one list, read by both the install and the uninstall section

!include "${FILES}"

!macro installFile NAME
  File "${STAGE}/${NAME}"
!macroend

!macro removeFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

;--------------------------------
; Install

Section "Velmora" SecGame
  SectionIn RO
  Call removeEarlierVersion

  SetOutPath "$INSTDIR"
  !insertmacro velmoraFiles installFile
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe"

  ; Settings > Apps
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0  ; KiB
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\Velmora.lnk" "$INSTDIR\velmora.exe"
SectionEnd

;--------------------------------
; Uninstall: what the install section put there, and nothing else

Section "Uninstall"
  !insertmacro velmoraFiles removeFile
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty: files of the user's own stay
  Delete "$SMPROGRAMS\Velmora.lnk"
  Delete "$DESKTOP\Velmora.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

;--------------------------------
; Functions

Function .onInit
  SetShellVarContext current
  ; /DESKTOP asks for the desktop shortcut; an upgrade keeps the one it finds.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
  ${OrIf} ${FileExists} "$DESKTOP\Velmora.lnk"
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; NOTE: _?= runs the earlier uninstaller in place and waits for it; without it, it would
; copy itself away and return at once, racing the files written next.
Function removeEarlierVersion
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
FunctionEnd
