# SPDX-License-Identifier: BSD-3-Clause
# The Windows packages of both programs, made from the install tree:
#   Vantrel-<version>-win64.zip        the programs, README and licence
#   Vantrel-<version>-setup.exe        the same, installed per user (NSIS),
#                                      with the uninstaller (Uninstall.exe)
# `cmake --build <dir> --target windows-packages` makes both in <dir>.
find_program(VANTREL_MAKENSIS makensis)

set(package_name Vantrel-${PROJECT_VERSION})
set(stage_root ${CMAKE_BINARY_DIR}/windows-stage)
set(stage ${stage_root}/${package_name}-win64)
set(zip ${CMAKE_BINARY_DIR}/${package_name}-win64.zip)
set(setup ${CMAKE_BINARY_DIR}/${package_name}-setup.exe)

# The installed files, relative to the install root, for the installer's
# File lines and the uninstaller's checks and Delete lines: macros that insert
# a given macro once for each program, each file, each folder.
set(installed_files
    ${CMAKE_INSTALL_BINDIR}/vantrel.exe
    ${CMAKE_INSTALL_BINDIR}/vantrel-cli.exe
    ${VANTREL_WINDOWS_DOCUMENTS})
set(files_nsh ${CMAKE_CURRENT_BINARY_DIR}/InstalledFiles.nsh)
set(install_lines "")
set(program_lines "")
set(file_lines "")
set(folder_lines "")
set(folders "")
foreach(file ${installed_files})
    string(REPLACE "/" "\\" native "${file}")
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" native_folder "${folder}")
    string(APPEND install_lines "    SetOutPath \"$INSTDIR\\${native_folder}\"\n    File \"\${STAGE}\\${native}\"\n")
    string(APPEND file_lines "    !insertmacro \${_MACRO} \"${native}\"\n")
    if(file MATCHES "\\.exe$")
        string(APPEND program_lines "    !insertmacro \${_MACRO} \"${native}\"\n")
    endif()
    if(folder AND NOT folder IN_LIST folders)
        list(APPEND folders ${folder})
        string(APPEND folder_lines "    !insertmacro \${_MACRO} \"${native_folder}\"\n")
    endif()
endforeach()
file(WRITE ${files_nsh} "!define MAIN_PROGRAM \"${CMAKE_INSTALL_BINDIR}\\vantrel.exe\"\n"
                        "!macro InstallFiles\n${install_lines}    SetOutPath \"$INSTDIR\"\n!macroend\n"
                        "!macro ForEachProgram _MACRO\n${program_lines}!macroend\n"
                        "!macro ForEachInstalledFile _MACRO\n${file_lines}!macroend\n"
                        "!macro ForEachInstalledFolder _MACRO\n${folder_lines}!macroend\n")

file(STRINGS ${PROJECT_SOURCE_DIR}/res/include/res/VersionInfo.h copyright_line REGEX "kCopyright = \"")
string(REGEX REPLACE ".*kCopyright = \"([^\"]*)\".*" "\\1" copyright "${copyright_line}")

set(package_commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage_root}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage_root} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${package_name}-win64)
# The picture of the installer's last page, drawn from the icon for 100%,
# 150% and 200% of 96 DPI: the installer shows the one for the display
# (Vantrel.nsi), sharp where NSIS's single picture would be blurred.
set(wizard_bitmaps "")
set(wizard_defines "")
if(VANTREL_MAKENSIS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(icon_png ${PROJECT_SOURCE_DIR}/res/icons/hicolor/256x256/apps/vantrel.png)
    foreach(percent 100 150 200)
        set(bitmap ${CMAKE_CURRENT_BINARY_DIR}/wizard-${percent}.bmp)
        add_custom_command(OUTPUT ${bitmap}
                           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/WizardBitmap.py ${icon_png}
                                   ${percent} ${bitmap}
                           DEPENDS ${icon_png} ${CMAKE_CURRENT_SOURCE_DIR}/WizardBitmap.py
                           COMMENT "Drawing the installer's last-page picture at ${percent}%"
                           VERBATIM)
        list(APPEND wizard_bitmaps ${bitmap})
        list(APPEND wizard_defines -DWIZARD_BITMAP_${percent}=${bitmap})
    endforeach()
endif()

set(outputs ${zip})
set(uninstaller ${CMAKE_CURRENT_BINARY_DIR}/Uninstall.exe)
set(nsis_defines -DVERSION=${PROJECT_VERSION} -DICON=${PROJECT_SOURCE_DIR}/res/icons/vantrel.ico -DFILES=${files_nsh}
                 "-DCOPYRIGHT=${copyright}")
if(VANTREL_MAKENSIS)
    list(APPEND outputs ${setup} ${uninstaller})
    list(APPEND package_commands
         COMMAND ${VANTREL_MAKENSIS} -V2 ${nsis_defines} -DOUTFILE=${uninstaller}
                 ${CMAKE_CURRENT_SOURCE_DIR}/Uninstaller.nsi
         COMMAND ${VANTREL_MAKENSIS} -V2 ${nsis_defines} -DSTAGE=${stage} -DUNINSTALLER=${uninstaller}
                 ${wizard_defines} -DOUTFILE=${setup} ${CMAKE_CURRENT_SOURCE_DIR}/Vantrel.nsi)
else()
    message(WARNING "makensis (Debian package nsis) is missing: no installer is built")
endif()
add_custom_command(OUTPUT ${outputs} ${package_commands}
                   DEPENDS vantrel vantrel-cli windows-documents ${CMAKE_CURRENT_SOURCE_DIR}/Vantrel.nsi
                           ${CMAKE_CURRENT_SOURCE_DIR}/Uninstaller.nsi ${CMAKE_CURRENT_SOURCE_DIR}/Common.nsh ${files_nsh}
                           ${VANTREL_WINDOWS_DOCUMENT_SOURCES} ${wizard_bitmaps}
                   COMMENT "Packing ${package_name}-win64.zip and ${package_name}-setup.exe"
                   VERBATIM)
add_custom_target(windows-packages ALL DEPENDS ${outputs})
set(VANTREL_WINDOWS_ZIP ${zip} PARENT_SCOPE)
set(VANTREL_WINDOWS_SETUP ${setup} PARENT_SCOPE)
