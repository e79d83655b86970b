# Removes what an install put in place, file by file from its manifest:
#   cmake -DMANIFEST=build/install_manifest.txt -P cmake/Uninstall.cmake
# The manifest names the installed files without DESTDIR; the same DESTDIR as for
# the install is put in front. Nothing else is touched: directories are left alone
# except the game's own documentation folder.
if(NOT MANIFEST OR NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: no install manifest at '${MANIFEST}' (run make install from this build first).")
endif()

file(STRINGS "${MANIFEST}" installed)
set(own_dirs "")
foreach(path IN LISTS installed)
    set(file "$ENV{DESTDIR}${path}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        file(REMOVE "${file}")
        message(STATUS "Removed ${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()
    if(file MATCHES "^(.*/doc/vexhollow)/")
        list(APPEND own_dirs "${CMAKE_MATCH_1}")
    endif()
endforeach()

# share/doc/vexhollow and its LICENSES and docs folders, when nothing else was put there.
list(REMOVE_DUPLICATES own_dirs)
foreach(dir IN LISTS own_dirs)
    foreach(sub "${dir}/LICENSES" "${dir}/docs" "${dir}")
        file(GLOB left "${sub}/*")
        if(IS_DIRECTORY "${sub}" AND NOT left)
            file(REMOVE_RECURSE "${sub}")
        endif()
    endforeach()
endforeach()
