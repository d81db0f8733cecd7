; SPDX-License-Identifier: BSD-3-Clause
; The Vantrel installer: for the user who runs it, without administrator
; rights, into %LOCALAPPDATA%\Programs\Vantrel, with a Start-menu entry, an
; entry among the installed apps and the uninstaller (Uninstaller.nsi).
; The component "Add vantrel-cli to the PATH", on by default, adds the install's
; bin folder to the user's PATH. /S installs silently; /NOPATH leaves the
; PATH as it is. While Vantrel runs from the install folder it changes
; nothing and, run silently, exits with status 2. Built by CMake
; (Installer.cmake), which defines VERSION, STAGE (the installed tree),
; UNINSTALLER (the built uninstaller), OUTFILE, ICON, COPYRIGHT, FILES (an
; include file naming each installed file) and WIZARD_BITMAP_100, _150 and
; _200 (the last page's picture at each scale).
!include "Common.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"

; A file that cannot be written stops the installation instead of being
; skipped: a skipped program would stay the old one under a new version.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_PROGRAM}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP_100}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE PickFinishPagePicture
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

Section "${PRODUCT}" SectionProgram
    SectionIn RO
    Call WaitUntilProgramsClosed
    !insertmacro InstallFiles
    File "/oname=Uninstall.exe" "${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${MAIN_PROGRAM}" "" "$INSTDIR\${MAIN_PROGRAM}" 0
SectionEnd

Section "Add vantrel-cli to the PATH" SectionPath
    Call AddBinToPath
SectionEnd

; Last, so that the size counts every file.
Section "-Register"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The ${PRODUCT} developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_PROGRAM}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as the Apps list shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
    SetShellVarContext current
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/NOPATH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SectionPath} 0
    ${EndIf}
FunctionEnd

; The page stretches its picture to its own size, which grows with the
; display's DPI (the installer is DPI-aware): the picture drawn for the
; next scale up replaces the 100% one before the page shows, so that it is
; shrunk a little, or not at all, instead of blurred.
Function PickFinishPagePicture
    Push $0
    Push $1
    System::Call "user32::GetDC(p 0) p .r1"
    System::Call "gdi32::GetDeviceCaps(p r1, i 88) i .r0" ; LOGPIXELSX
    System::Call "user32::ReleaseDC(p 0, p r1)"
    ${If} $0 > 144
        File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAP_200}"
    ${ElseIf} $0 > 96
        File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAP_150}"
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd

; Nothing is written while Vantrel runs from the install folder: its
; running program's file cannot be replaced, and an install that went on
; would leave the old program under the new version. The user is asked to
; close it and retry; a silent run, or Cancel, ends with exit status 2 and
; nothing changed.
Function WaitUntilProgramsClosed
retry:
    !insertmacro FindRunningPrograms
    ${If} $R0 == ""
        Return
    ${EndIf}
    DetailPrint "In use: $R0"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(^Name) is running ($R0 is in use).$\r$\n$\r$\nClose every $(^Name) window and vantrel-cli command, then click Retry.$\r$\nCancel stops the installation; nothing is changed." /SD IDCANCEL IDRETRY retry
    StrCpy $R9 "$(^Name) is running ($R0 is in use): close it, then install again. Nothing was changed."
    !insertmacro StopWithStatus2 "$EXEFILE"
FunctionEnd

; Appends the install's bin folder to the user's PATH, unless it is there
; already, and notes it in the uninstall entry so that the uninstaller
; removes exactly that entry. A PATH too long for a script string is left
; untouched: rewriting it from a cut copy would lose the user's entries.
Function AddBinToPath
    StrCpy $1 "$INSTDIR\bin"
    ClearErrors
    ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
        !insertmacro HasUserPath $2
        ${If} $2 == 1
            Goto too_long
        ${EndIf}
        StrCpy $0 ""
    ${EndIf}
    !insertmacro WithoutPathEntry $0 $1
    ${If} $PathHadEntry == 1
        DetailPrint "The PATH already holds $1"
        Return
    ${EndIf}
    StrLen $2 $0
    StrLen $3 $1
    IntOp $2 $2 + $3
    IntOp $2 $2 + 2
    ${If} $2 >= ${NSIS_MAX_STRLEN}
        Goto too_long
    ${EndIf}
    ${If} $0 == ""
        StrCpy $0 $1
    ${Else}
        StrCpy $2 $0 1 -1
        ${If} $2 == ";"
            StrCpy $0 "$0$1;"
        ${Else}
            StrCpy $0 "$0;$1"
        ${EndIf}
    ${EndIf}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}" $1
    !insertmacro AnnounceEnvironmentChange
    DetailPrint "Added $1 to the PATH"
    Return
too_long:
    DetailPrint "The PATH is too long to change here: add $1 to it yourself"
    MessageBox MB_OK|MB_ICONINFORMATION "Your PATH is too long for the installer to change safely.$\r$\n$\r$\nTo run vantrel-cli from any command prompt, add this folder to it yourself:$\r$\n$1" /SD IDOK
FunctionEnd
