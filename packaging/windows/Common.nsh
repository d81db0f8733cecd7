; SPDX-License-Identifier: BSD-3-Clause
; What the installer and the uninstaller share: the build settings, the
; product's names and registry keys, the branding and the version resource,
; the PATH helpers, and how either stops while Vantrel runs.
; Defines VERSION, ICON, COPYRIGHT and FILES come from CMake (Installer.cmake).

; 64-bit programs for 64-bit programs: they run also where Windows (or Wine)
; has no 32-bit subsystem.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Vantrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The user's own environment, which new programs started from Explorer read.
!define ENVIRONMENT_KEY "Environment"
; The uninstall entry's value that holds the PATH entry the installer added.
!define PATH_ENTRY_VALUE "PathEntry"
!include "${FILES}"

Icon "${ICON}"
; Each page names the product and its version, not the tool that made it.
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey "CompanyName" "The ${PRODUCT} developers"

!include "LogicLib.nsh"
!include "WinMessages.nsh"

; Tells running programs (Explorer first) that the user's environment changed,
; so that a command prompt opened next has the new PATH.
!macro AnnounceEnvironmentChange
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Whether the user's environment has a value named Path, into the given
; variable (1 or 0). ReadRegStr alone cannot tell: it gives "" with the error
; flag both for a missing value and for one longer than a script string can
; hold, which must then be left alone rather than replaced.
Var EnumIndex
Var EnumName
!macro HasUserPath _RESULT
    StrCpy ${_RESULT} 0
    StrCpy $EnumIndex 0
    ${Do}
        ClearErrors
        EnumRegValue $EnumName HKCU "${ENVIRONMENT_KEY}" $EnumIndex
        ${If} ${Errors}
        ${OrIf} $EnumName == ""
            ${Break}
        ${EndIf}
        ${If} $EnumName == "Path" ; without letter case, as the registry compares
            StrCpy ${_RESULT} 1
            ${Break}
        ${EndIf}
        IntOp $EnumIndex $EnumIndex + 1
    ${Loop}
!macroend

; Splits a PATH value at ";" into PathWithout: its entries other than the
; given one (compared without letter case and a trailing backslash), in their
; order, empty ones included; PathHadEntry is 1 when the entry was among them.
Var PathWithout
Var PathHadEntry
Var PathRest
Var PathKept
Var PathLength
Var PathChar
Var PathPart
!macro WithoutPathEntry _PATH _ENTRY
    StrCpy $PathRest "${_PATH}"
    StrCpy $PathWithout ""
    StrCpy $PathHadEntry 0
    StrCpy $PathKept 0
    ${Do}
        StrCpy $PathLength 0
        ${Do}
            StrCpy $PathChar $PathRest 1 $PathLength
            ${If} $PathChar == ""
            ${OrIf} $PathChar == ";"
                ${Break}
            ${EndIf}
            IntOp $PathLength $PathLength + 1
        ${Loop}
        StrCpy $PathPart $PathRest $PathLength
        ${If} $PathPart == "${_ENTRY}"
        ${OrIf} $PathPart == "${_ENTRY}\"
            StrCpy $PathHadEntry 1
        ${ElseIf} $PathKept == 0
            StrCpy $PathWithout $PathPart
            StrCpy $PathKept 1
        ${Else}
            StrCpy $PathWithout "$PathWithout;$PathPart"
        ${EndIf}
        ${If} $PathChar == ""
            ${Break}
        ${EndIf}
        IntOp $PathLength $PathLength + 1
        StrCpy $PathRest $PathRest "" $PathLength
    ${Loop}
!macroend

; The first installed program that runs, into $R0 ("" when none does): a
; running program's file cannot be opened for writing. Nothing is written.
!macro FindRunningProgram _FILE
    ${If} $R0 == ""
    ${AndIf} ${FileExists} "$INSTDIR\${_FILE}"
        ClearErrors
        FileOpen $R1 "$INSTDIR\${_FILE}" a
        ${If} ${Errors}
            StrCpy $R0 "$INSTDIR\${_FILE}"
        ${Else}
            FileClose $R1
        ${EndIf}
    ${EndIf}
!macroend
!macro FindRunningPrograms
    StrCpy $R0 ""
    !insertmacro ForEachProgram FindRunningProgram
!macroend

; Ends the run with exit status 2 and the message in $R9: in the details,
; and for a silent run on the standard error of whoever started it (a
; command prompt, or a log its output goes to), after the program's name.
!macro StopWithStatus2 _PROGRAM
    DetailPrint $R9
    ${If} ${Silent}
        System::Call 'kernel32::GetStdHandle(i -12) p.r0'
        ${If} $0 P= 0
        ${OrIf} $0 P= -1
            ; A program with windows gets no console: borrow its caller's.
            System::Call 'kernel32::AttachConsole(i -1) i.r1'
            System::Call 'kernel32::CreateFileW(w "CONOUT$$", i 0x40000000, i 3, p 0, i 3, i 0, p 0) p.r0'
        ${EndIf}
        ${If} $0 P<> 0
        ${AndIf} $0 P<> -1
            StrCpy $R9 "${_PROGRAM}: $R9$\r$\n"
            StrLen $1 $R9
            System::Call 'kernel32::WriteConsoleW(p r0, w R9, i r1, *i 0, p 0) i.r2'
            ${If} $2 == 0 ; a file or a pipe
                System::Call 'kernel32::WriteFile(p r0, m R9, i r1, *i 0, p 0)'
            ${EndIf}
        ${EndIf}
    ${EndIf}
    SetErrorLevel 2
    Abort
!macroend
