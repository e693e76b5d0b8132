; The Velmora installer for 64-bit Windows. It installs for the current user only, with no
; administrator prompt, into %LOCALAPPDATA%\Programs\Velmora, adds a Start menu shortcut
; (and a desktop shortcut when asked for), and registers its uninstaller in Settings > Apps.
;   setup.exe /S            installs silently (/D=FOLDER, last, installs elsewhere)
;   setup.exe /S /DESKTOP   ... with the desktop shortcut
;   uninstall.exe /S        removes it silently
; Installing over an earlier version first runs that version's own uninstaller, so no file
; the new version no longer has stays behind. Neither the installer nor the uninstaller
; changes anything while Velmora runs from the folder it works on: it asks for the game to
; be closed, and silently, or when the user cancels, exits with EXIT_RUNNING.
;
; The build makes it (cmake/MakeInstaller.cmake), defining:
;   VERSION   the version, 1.2.3        VERSION4  the same in four parts, 1.2.3.0
;   STAGE     the staged install        FILES     the list of its files (velmoraFiles)
;   OUTFILE   the installer to write    ICON      the icon, when there is one
;   WIZARD_BITMAP  the welcome and finish pages' picture, when there is one
;   UNINSTALLER    where to keep a copy of the uninstaller, when wanted

Target amd64-unicode  ; a 64-bit installer for a 64-bit game; Debian's Wine runs no 32-bit one
SetCompressor /SOLID lzma
SetDateSave off  ; installed files get the install's time, and the same sources the same installer
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written stops the install (Retry/Cancel) rather than being skipped:
; an install reporting success must have every file replaced.
AllowSkipFiles off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PUBLISHER "The Velmora authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 aborted), named in docs/windows.md.
!define EXIT_RUNNING 3          ; Velmora runs from the folder: nothing was changed
!define EXIT_EARLIER_FAILED 4   ; the earlier version's uninstaller failed: nothing installed

Name "Velmora"
Caption "Velmora ${VERSION} Setup"
BrandingText "Velmora ${VERSION}"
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
!ifdef WIZARD_BITMAP
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!endif
!define MUI_WELCOMEPAGE_TEXT "Setup will install Velmora ${VERSION}, a spinning cube and \
  bouncing balls, for you alone: no administrator rights are needed.$\r$\n$\r$\n\
  If Velmora is running, close it first.$\r$\n$\r$\n$_CLICK"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Velmora"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!ifdef UNINSTALLER
  ; NOTE: runs on the uninstaller as written into the installer, before it is packed.
  !uninstfinalize 'cp "%1" "${UNINSTALLER}"'
!endif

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
  ; Again, for a game started while the pages were shown.
  Call checkNotRunning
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
  Push $INSTDIR
  Call un.waitUntilClosed
  !insertmacro velmoraFiles removeFile
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only when empty: files of the user's own stay
  Delete "$SMPROGRAMS\Velmora.lnk"
  Delete "$DESKTOP\Velmora.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

;--------------------------------
; Functions

; Pops a folder; returns once no Velmora runs from it, asking the user to close it, or quits
; with EXIT_RUNNING when the user cancels (silently: at once), with nothing changed.
; NOTE: Windows, and Wine alike, refuse to open a running program's file for writing. An open
; for appending writes nothing; it is tried only where the file exists, as it would make one.
!macro defineWaitUntilClosed UN TEXT
  Function ${UN}waitUntilClosed
    Exch $R0
    Push $R1
    retry:
      IfFileExists "$R0\velmora.exe" 0 closed
      ClearErrors
      FileOpen $R1 "$R0\velmora.exe" a
      IfErrors 0 opened
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velmora is running from $R0.$\r$\n$\r$\n\
        Close the game, then choose Retry ${TEXT}" /SD IDCANCEL IDRETRY retry
      SetErrorLevel ${EXIT_RUNNING}
      Quit
    opened:
      FileClose $R1
    closed:
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!insertmacro defineWaitUntilClosed "" \
  "to go on. Cancel leaves everything as it is."
!insertmacro defineWaitUntilClosed "un." \
  "to uninstall it. Cancel leaves it installed."

; Returns once Velmora runs neither from the earlier install nor from the chosen folder.
Function checkNotRunning
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    Push $0
    Call waitUntilClosed
  ${EndIf}
  Push $INSTDIR
  Call waitUntilClosed
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call checkNotRunning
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
  Push $INSTDIR
  Call un.waitUntilClosed
FunctionEnd

; NOTE: _?= runs the earlier uninstaller in place and waits for it, and gives its exit code;
; without it, it would copy itself away and return at once, racing the files written next.
; Its files count as gone only when it says so: otherwise nothing is installed over them.
Function removeEarlierVersion
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ClearErrors
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} ${Errors}
    ${OrIf} $1 != 0
      MessageBox MB_OK|MB_ICONSTOP "The uninstaller of the Velmora installed in $0 failed \
        (exit code $1), so this version was not installed. Uninstall it in Settings > Apps, \
        then run this setup again." /SD IDOK
      SetErrorLevel ${EXIT_EARLIER_FAILED}
      Quit
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
FunctionEnd
