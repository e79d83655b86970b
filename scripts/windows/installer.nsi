; The Windows installer of Vexhollow, built by scripts/windows/package with Debian's makensis:
;
;   makensis -INPUTCHARSET UTF8 -DVX_VERSION=1.1.0 -DVX_FILES=files.nsh -DVX_ICON=vexhollow.ico \
;            -DVX_OUTFILE=vexhollow-1.1.0-windows-x64-setup.exe scripts/windows/installer.nsi
;
; VX_FILES is written by the package script from the zip's folder: one macro installs every file
; by name, the other removes the same files and folders by name, so the uninstaller takes away
; exactly what was installed and leaves anything a player put beside it (a keys.ini or a replay
; saved in the game's folder keeps that folder). The player's keys.ini from the Start menu lives
; in %APPDATA%\vexhollow, which neither side touches.
;
; For the current user only, with no administrator rights: the game goes to
; %LOCALAPPDATA%\Programs\Vexhollow, the shortcuts to the user's Start menu, the entry in
; "Apps & features" to HKCU. /S installs or uninstalls silently.

; A 64-bit installer: the game itself runs on 64-bit Windows only, and 64-bit Wine runs it
; without the 32-bit Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!ifndef VX_VERSION | VX_FILES | VX_OUTFILE
  !error "VX_VERSION, VX_FILES, VX_OUTFILE and VX_ICON (or VX_NO_ICON) are set by scripts/windows/package"
!endif
!ifndef VX_ICON & VX_NO_ICON
  !error "VX_ICON names the game's icon (or VX_NO_ICON: NSIS's own)"
!endif

!define VX_NAME "Vexhollow"
!define VX_PUBLISHER "The Vexhollow developers"
!define VX_HOMEPAGE "https://vexhollow.org/"
!define VX_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexhollow"
!define VX_MENU "$SMPROGRAMS\${VX_NAME}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "${VX_FILES}"

Name "${VX_NAME}"
OutFile "${VX_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${VX_NAME}"
InstallDirRegKey HKCU "${VX_UNINSTALL_KEY}" "InstallLocation"
BrandingText "${VX_NAME} ${VX_VERSION}"

; Version information of setup.exe itself (the file's Properties > Details).
VIProductVersion "${VX_VERSION}.0"
VIFileVersion "${VX_VERSION}.0"
VIAddVersionKey "ProductName" "${VX_NAME}"
VIAddVersionKey "ProductVersion" "${VX_VERSION}"
VIAddVersionKey "FileVersion" "${VX_VERSION}"
VIAddVersionKey "FileDescription" "${VX_NAME} ${VX_VERSION} setup"
VIAddVersionKey "CompanyName" "${VX_PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${VX_PUBLISHER}"

!ifdef VX_ICON
  !define MUI_ICON "${VX_ICON}"
  !define MUI_UNICON "${VX_ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_CUSTOMFUNCTION_UNABORT un.RemoveTempCopy
!define MUI_FINISHPAGE_RUN "$INSTDIR\vexhollow.exe"
!define MUI_FINISHPAGE_RUN_PARAMETERS "--desktop"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The game is a 64-bit program for Windows 10 or later: anything older is told so and left alone.
Function .onInit
  ${IfNot} ${RunningX64}
  ${OrIfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "${VX_NAME} needs 64-bit Windows 10 or later." /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; A shortcut to the game with its options: every one passes --desktop, so the game keeps
; keys.ini in %APPDATA%\vexhollow (the same options as the Linux menu entry and its actions).
!macro VX_SHORTCUT NAME PARAMETERS DESCRIPTION
  CreateShortcut "${VX_MENU}\${NAME}.lnk" "$INSTDIR\vexhollow.exe" "${PARAMETERS}" \
      "$INSTDIR\vexhollow.exe" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"
!macroend

Section "Vexhollow"
  ; Remember whether the parent folder (normally %LOCALAPPDATA%\Programs) was made here, so the
  ; uninstaller removes it too, when it is left empty; an earlier install may have made it.
  ${GetParent} "$INSTDIR" $0
  ReadRegDWORD $1 HKCU "${VX_UNINSTALL_KEY}" "RemoveParentIfEmpty"
  ${If} $1 != 1
    StrCpy $1 0
    ${IfNot} ${FileExists} "$0\*.*"
      StrCpy $1 1
    ${EndIf}
  ${EndIf}

  ; Over an earlier install: its own uninstaller first (in place), so no file of that version
  ; that this one lacks stays behind. It refuses while the game runs.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ClearErrors
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR' $2
    ${If} ${Errors}
    ${OrIf} $2 != 0
      MessageBox MB_OK|MB_ICONSTOP "Vexhollow is running: close it and start the setup again." /SD IDOK
      Abort "Vexhollow is running."
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}

  !insertmacro VX_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${VX_MENU}"
  !insertmacro VX_SHORTCUT "${VX_NAME}" "--desktop" \
      "Two adventurers race for a golden idol while zombies close in"
  !insertmacro VX_SHORTCUT "Play against the computer" "--desktop --computer 2 --role rival" \
      "You against a computer rival"
  !insertmacro VX_SHORTCUT "Play with a computer partner" "--desktop --computer 2 --role partner" \
      "You and a computer partner against the zombies"

  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "DisplayName" "${VX_NAME}"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "DisplayVersion" "${VX_VERSION}"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vexhollow.exe,0"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "Publisher" "${VX_PUBLISHER}"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "URLInfoAbout" "${VX_HOMEPAGE}"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${VX_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${VX_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${VX_UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${VX_UNINSTALL_KEY}" "RemoveParentIfEmpty" $1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  WriteRegDWORD HKCU "${VX_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ReadRegDWORD $1 HKCU "${VX_UNINSTALL_KEY}" "RemoveParentIfEmpty"

  ; The game first: while it runs, Windows keeps its file, and nothing else should go then.
  retry_game:
  ClearErrors
  Delete "$INSTDIR\vexhollow.exe"
  ${If} ${Errors}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Vexhollow is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry_game
    Abort "Vexhollow is running: nothing was removed."
  ${EndIf}

  Delete "${VX_MENU}\${VX_NAME}.lnk"
  Delete "${VX_MENU}\Play against the computer.lnk"
  Delete "${VX_MENU}\Play with a computer partner.lnk"
  RMDir "${VX_MENU}"

  !insertmacro VX_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $1 = 1
    ${GetParent} "$INSTDIR" $0
    RMDir "$0"
  ${EndIf}

  DeleteRegKey HKCU "${VX_UNINSTALL_KEY}"
SectionEnd

; Windows runs this uninstaller as a copy in the temp folder (so it can remove uninstall.exe),
; and the copy cannot remove itself while it runs: a hidden command removes that one file and
; its then empty folder once it has ended (by name, without /s), however the uninstaller ends.
Function un.RemoveTempCopy
  ${If} "$EXEDIR" != "$INSTDIR"
  ${AndIf} "$EXEFILE" != "uninstall.exe"  ; never the one in the game's folder (run with _?=)
    SetOutPath "$TEMP"  ; not the folder to remove: cmd starts in $OUTDIR
    ExecShell "" "$SYSDIR\cmd.exe" '/d /c cd /d "$TEMP" & ping -n 2 127.0.0.1 >nul & del /f /q "$EXEDIR\$EXEFILE" & rmdir "$EXEDIR"' SW_HIDE
  ${EndIf}
FunctionEnd

Function un.onUninstSuccess
  Call un.RemoveTempCopy
FunctionEnd

Function un.onUninstFailed
  Call un.RemoveTempCopy
FunctionEnd
