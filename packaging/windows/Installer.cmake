# SPDX-License-Identifier: BSD-3-Clause
# The Windows packages of both programs, made from the install tree:
#   Vantrel-<version>-win64.zip        the programs, README and licence
#   Vantrel-<version>-setup.exe        the same, installed per user (NSIS)
# `cmake --build <dir> --target windows-packages` makes both in <dir>.
find_program(VANTREL_MAKENSIS makensis)

set(package_name Vantrel-${PROJECT_VERSION})
set(stage_root ${CMAKE_BINARY_DIR}/windows-stage)
set(stage ${stage_root}/${package_name}-win64)
set(zip ${CMAKE_BINARY_DIR}/${package_name}-win64.zip)
set(setup ${CMAKE_BINARY_DIR}/${package_name}-setup.exe)

# The installed files, relative to the install root, for the installer's
# File and Delete lines.
set(installed_files
    ${CMAKE_INSTALL_BINDIR}/vantrel.exe
    ${CMAKE_INSTALL_BINDIR}/vantrel-cli.exe
    ${VANTREL_WINDOWS_DOCUMENTS})
set(files_nsh ${CMAKE_CURRENT_BINARY_DIR}/InstalledFiles.nsh)
set(install_lines "")
set(uninstall_lines "")
set(folders "")
foreach(file ${installed_files})
    file(TO_NATIVE_PATH "${file}" native)
    string(REPLACE "/" "\\" native "${native}")
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" native_folder "${folder}")
    string(APPEND install_lines "    SetOutPath \"$INSTDIR\\${native_folder}\"\n    File \"\${STAGE}\\${native}\"\n")
    string(APPEND uninstall_lines "    Delete \"$INSTDIR\\${native}\"\n")
    if(folder AND NOT folder IN_LIST folders)
        list(APPEND folders ${folder})
    endif()
endforeach()
foreach(folder ${folders})
    string(REPLACE "/" "\\" native_folder "${folder}")
    string(APPEND uninstall_lines "    RMDir \"$INSTDIR\\${native_folder}\"\n")
endforeach()
file(WRITE ${files_nsh} "!define MAIN_PROGRAM \"${CMAKE_INSTALL_BINDIR}\\vantrel.exe\"\n"
                        "!macro InstallFiles\n${install_lines}    SetOutPath \"$INSTDIR\"\n!macroend\n"
                        "!macro UninstallFiles\n${uninstall_lines}!macroend\n")

file(STRINGS ${PROJECT_SOURCE_DIR}/res/VersionInfo.h copyright_line REGEX "kCopyright = \"")
string(REGEX REPLACE ".*kCopyright = \"([^\"]*)\".*" "\\1" copyright "${copyright_line}")

set(package_commands
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage_root}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage_root} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${package_name}-win64)
set(outputs ${zip})
if(VANTREL_MAKENSIS)
    list(APPEND outputs ${setup})
    list(APPEND package_commands
         COMMAND ${VANTREL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DOUTFILE=${setup}
                 -DICON=${PROJECT_SOURCE_DIR}/res/icons/vantrel.ico -DFILES=${files_nsh} "-DCOPYRIGHT=${copyright}"
                 ${CMAKE_CURRENT_SOURCE_DIR}/Vantrel.nsi)
else()
    message(WARNING "makensis (Debian package nsis) is missing: no installer is built")
endif()
add_custom_command(OUTPUT ${outputs} ${package_commands}
                   DEPENDS vantrel vantrel-cli ${CMAKE_CURRENT_SOURCE_DIR}/Vantrel.nsi ${files_nsh}
                           ${VANTREL_WINDOWS_DOCUMENT_SOURCES}
                   COMMENT "Packing ${package_name}-win64.zip and ${package_name}-setup.exe"
                   VERBATIM)
add_custom_target(windows-packages ALL DEPENDS ${outputs})
set(VANTREL_WINDOWS_ZIP ${zip} PARENT_SCOPE)
set(VANTREL_WINDOWS_SETUP ${setup} PARENT_SCOPE)
