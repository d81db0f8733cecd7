#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Fails when a Windows program imports a DLL that Windows does not ship
# itself (the C++ runtime, winpthreads, zlib...): the program must run as the
# one file it is.
#   check-imports.sh OBJDUMP PROGRAM.exe
set -eu
objdump=$1
program=$2

system_dlls="kernel32 kernelbase ntdll user32 gdi32 shell32 shlwapi ole32 oleaut32 advapi32 comctl32 comdlg32
             uxtheme version msvcrt ucrtbase ws2_32 wsock32 iphlpapi netapi32 bcrypt crypt32 rpcrt4 secur32 userenv"

imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no imports found in $program" >&2; exit 1; }
status=0
for dll in $imports; do
    name=${dll%.dll}
    case " $(echo $system_dlls) " in
    *" $name "*) ;;
    *)
        case "$name" in
        api-ms-win-crt-*) ;; # the universal C runtime, part of Windows 10 and 11
        *) echo "$program imports $dll, which Windows does not provide" >&2; status=1 ;;
        esac
        ;;
    esac
done
[ "$status" -eq 0 ] && echo "$program imports only system DLLs:" $imports
exit "$status"
