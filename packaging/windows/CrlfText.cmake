# SPDX-License-Identifier: BSD-3-Clause
# Copies the text file IN to OUT with Windows line ends (CRLF), for users who
# open it with Notepad and the like.
#   cmake -DIN=<file> -DOUT=<file> -P CrlfText.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
