; SPDX-License-Identifier: BSD-3-Clause
; The Vantrel uninstaller, installed as Uninstall.exe beside the programs.
; It removes what the installer put there, file by file (a folder only once
; it is empty, so nothing the user keeps there is lost), the Start-menu entry,
; the PATH entry the installer added and the uninstall entry; /S does it
; silently.
;
; It works where it is and exits only when done, so that its exit status is
; the outcome: 0 once everything is gone but its own file (see
; RemoveOwnFile), 2 when nothing was removed because Vantrel is running (a
; running program's file cannot be deleted). A classic NSIS uninstaller would
; hand the work to a copy of itself and exit at once with 0 whatever happens.
;
; Built by CMake (Installer.cmake) before the installer, which carries it;
; CMake defines VERSION, OUTFILE, ICON, COPYRIGHT and FILES.
!include "Common.nsh"

Name "${PRODUCT}"
Caption "$(^Name) Uninstall"
OutFile "${OUTFILE}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} uninstaller"
InstallButtonText "&Uninstall"
SpaceTexts none
ShowInstDetails show

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"

; What the uninstaller removes, shown read-only, then the removal.
!define MUI_PAGE_HEADER_TEXT "Uninstall $(^Name)"
!define MUI_PAGE_HEADER_SUBTEXT "Remove $(^Name) from your computer."
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(^Name) will be uninstalled from the following folder. Click Uninstall to start the uninstallation."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Uninstalling from:"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFolderReadOnly
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Uninstalling"
!define MUI_PAGE_HEADER_SUBTEXT "Please wait while $(^Name) is being uninstalled."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Uninstallation Complete"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Uninstall was completed successfully."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Uninstallation Aborted"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(^Name) was not uninstalled."
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "-Remove"
    Call WaitUntilProgramsClosed
    Call RemoveInstalledFiles
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Call RemoveBinFromPath
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    Call RemoveOwnFile
SectionEnd

Function .onInit
    SetShellVarContext current
    StrCpy $INSTDIR $EXEDIR
FunctionEnd

Function ShowFolderReadOnly
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $0 1019 ; the folder
    SendMessage $1 ${EM_SETREADONLY} 1 0
    GetDlgItem $1 $0 1001 ; Browse...
    ShowWindow $1 ${SW_HIDE}
FunctionEnd

; Ends the uninstallation with exit status 2 and the message in $R9.
Function StopUninstall
    !insertmacro StopWithStatus2 "Uninstall.exe"
FunctionEnd

; Nothing is removed while Vantrel runs: that would leave a program without
; its uninstaller. The user is asked to close it and retry; a silent run, or
; Cancel, ends with nothing removed.
Function WaitUntilProgramsClosed
retry:
    !insertmacro FindRunningPrograms
    ${If} $R0 == ""
        Return
    ${EndIf}
    DetailPrint "In use: $R0"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(^Name) is running ($R0 is in use).$\r$\n$\r$\nClose every $(^Name) window and vantrel-cli command, then click Retry.$\r$\nCancel leaves $(^Name) installed." /SD IDCANCEL IDRETRY retry
    StrCpy $R9 "$(^Name) is running ($R0 is in use): close it, then uninstall again. Nothing was removed."
    Call StopUninstall
FunctionEnd

!macro RemoveInstalledFile _FILE
    Delete "$INSTDIR\${_FILE}"
    ${If} $R0 == ""
    ${AndIf} ${FileExists} "$INSTDIR\${_FILE}"
        StrCpy $R0 "$INSTDIR\${_FILE}"
    ${EndIf}
!macroend

!macro RemoveInstalledFolder _FOLDER
    RMDir "$INSTDIR\${_FOLDER}"
!macroend

; Every installed file; one that stays (opened by another program since)
; is named, with the choice to retry.
Function RemoveInstalledFiles
retry:
    StrCpy $R0 ""
    !insertmacro ForEachInstalledFile RemoveInstalledFile
    ${If} $R0 == ""
        !insertmacro ForEachInstalledFolder RemoveInstalledFolder
        Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$R0 cannot be removed: it is in use.$\r$\n$\r$\nClose the program that uses it, then click Retry." /SD IDCANCEL IDRETRY retry
    StrCpy $R9 "$R0 cannot be removed: it is in use. Close the program that uses it, then uninstall again."
    Call StopUninstall
FunctionEnd

; The PATH entry the installer added, and only that: the user's other
; entries stay as they are, in their order. A PATH too long for a script
; string is left untouched, as the installer does.
Function RemoveBinFromPath
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}"
    ${If} $1 == ""
        Return
    ${EndIf}
    ClearErrors
    ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
        !insertmacro HasUserPath $2
        ${If} $2 == 1
            DetailPrint "The PATH is too long to change here: remove $1 from it yourself"
        ${EndIf}
        Return
    ${EndIf}
    !insertmacro WithoutPathEntry $0 $1
    ${If} $PathHadEntry == 0
        Return
    ${EndIf}
    ${If} $PathWithout == ""
        DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
    ${Else}
        WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $PathWithout
    ${EndIf}
    !insertmacro AnnounceEnvironmentChange
    DetailPrint "Removed $1 from the PATH"
FunctionEnd

; A running program cannot delete its own file, nor move it (NSIS keeps it
; open to read its data): a hidden command script deletes it, and then the
; install folder if nothing else is left in it, as soon as this program has
; ended, and then deletes itself.
!define DELETE_SCRIPT "$TEMP\${PRODUCT}-Uninstall.cmd"
Function RemoveOwnFile
    FileOpen $1 "${DELETE_SCRIPT}" w
    FileWrite $1 '@echo off$\r$\nset tries=0$\r$\n:again$\r$\ndel /f /q "$EXEPATH" 2>nul$\r$\n'
    FileWrite $1 'if not exist "$EXEPATH" goto done$\r$\nset /a tries+=1$\r$\n'
    FileWrite $1 'if %tries% gtr 60 goto done$\r$\nping -n 2 127.0.0.1 >nul$\r$\ngoto again$\r$\n'
    FileWrite $1 ':done$\r$\nrmdir "$INSTDIR" 2>nul$\r$\ndel "%~f0"$\r$\n'
    FileClose $1
    ExecShell "open" "$SYSDIR\cmd.exe" '/d /c "${DELETE_SCRIPT}"' SW_HIDE
FunctionEnd
