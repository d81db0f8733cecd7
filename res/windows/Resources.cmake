# SPDX-License-Identifier: BSD-3-Clause
# The Windows resources of the programs, generated from the project's version
# and the text fields of res/include/res/VersionInfo.h, so that no value is
# written down twice:
#   vantrel_version_resource(<target> <name constant> <description constant>)
#       the version resource, under the program's own name and description
#   vantrel_windows_resources(<target>)
#       the dialog program's: icon 128, manifest and version resource

# The string value of `constant` in res/include/res/VersionInfo.h.
function(vantrel_version_text constant variable)
    file(STRINGS ${PROJECT_SOURCE_DIR}/res/include/res/VersionInfo.h line REGEX "${constant} = \"")
    string(REGEX REPLACE ".*${constant} = \"([^\"]*)\".*" "\\1" value "${line}")
    if(value STREQUAL "" OR value STREQUAL "${line}")
        message(FATAL_ERROR "res/include/res/VersionInfo.h has no ${constant}")
    endif()
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

function(vantrel_version_resource target name_constant description_constant)
    vantrel_version_text(kProductName VANTREL_PRODUCT_NAME)
    set(VANTREL_FILE_VERSION ${PROJECT_VERSION})
    set(VANTREL_PRODUCT_VERSION ${PROJECT_VERSION})
    vantrel_version_text(${name_constant} VANTREL_INTERNAL_NAME)
    vantrel_version_text(${description_constant} VANTREL_FILE_DESCRIPTION)
    vantrel_version_text(kCopyright VANTREL_COPYRIGHT)
    set(VANTREL_COMPANY "The ${VANTREL_PRODUCT_NAME} developers")
    set(VANTREL_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/res/windows/VersionInfo.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()

function(vantrel_windows_resources target)
    set(VANTREL_ICON_FILE ${PROJECT_SOURCE_DIR}/res/icons/vantrel.ico)
    set(VANTREL_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/Vantrel.manifest)
    set(windows_dir ${PROJECT_SOURCE_DIR}/res/windows)
    configure_file(${windows_dir}/Vantrel.manifest.in ${VANTREL_MANIFEST_FILE} @ONLY)
    configure_file(${windows_dir}/Vantrel.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Vantrel.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Vantrel.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/Vantrel.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${VANTREL_ICON_FILE} ${VANTREL_MANIFEST_FILE})
    vantrel_version_resource(${target} kInternalName kFileDescription)
endfunction()
