# SPDX-License-Identifier: BSD-3-Clause
# THIRD-PARTY-NOTICES.txt: the programs are linked statically, so they carry
# the toolkit, libarchive, zlib and the MinGW-w64 runtime, whose licences ask
# that their notices go with every copy. Each notice is the text its own package
# installs, found where the cross build took the library from.
#   vantrel_third_party_notices(<output file>)
function(vantrel_third_party_notices output)
    get_filename_component(dcmtk_prefix "${DCMTK_DIR}/.." ABSOLUTE)
    get_filename_component(libarchive_prefix "${LibArchive_INCLUDE_DIR}/.." ABSOLUTE)
    set(notices
        "DCMTK ${DCMTK_VERSION} (DICOM toolkit)"
        "${dcmtk_prefix}/share/doc/dcmtk-${DCMTK_VERSION}/COPYRIGHT"
        "libarchive ${LibArchive_VERSION} (reading disc images and zip files)"
        "${libarchive_prefix}/share/doc/libarchive/COPYING"
        "zlib (compression, used by the toolkit and libarchive)"
        "/usr/share/doc/libz-mingw-w64-dev/copyright"
        "MinGW-w64 runtime (C runtime and winpthreads)"
        "/usr/share/doc/mingw-w64-x86-64-dev/copyright")
    string(CONCAT text "Vantrel for Windows includes the following software, each under its own\n"
             "licence. The C++ runtime (libstdc++, libgcc) is GCC's, under the GNU\n"
             "General Public License version 3 with the GCC Runtime Library Exception,\n"
             "which asks no notice of programs built with it.\n")
    set(rule "==============================================================================")
    set(sources "")
    while(notices)
        list(POP_FRONT notices title file)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "The notice of ${title} is missing: ${file}. The Windows package "
                                "must carry it (see scripts/windows-deps.sh).")
        endif()
        file(READ "${file}" notice)
        string(APPEND text "\n${rule}\n${title}\n${rule}\n\n${notice}")
        list(APPEND sources "${file}")
    endwhile()
    file(WRITE "${output}" "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
endfunction()
