# vx_pack_sheets(TARGET GAME_LIBRARY): a static library TARGET holding one pair
# of link-time constants, vx_rotated_sheets (the pack of rotated sprite sheets
# made by tools/sheets/pack_sheets) and vx_rotated_sheets_len.
#
# The packer links GAME_LIBRARY (with an empty pack of its own) and rotates
# every sheet with the game's own code, under SDL's dummy drivers. It is a
# dependency of the pack, so the pack is made again whenever the packer is
# linked again: after a change to a picture or to the game's code.
#
# Built for another machine (Windows), the packer cannot run here: the same
# sources are built for this machine in the host/ folder of the build, and that
# packer makes the pack. The pack holds the sheets' plain pixels, found by a
# hash of the decoded picture, so it serves the other machine alike.
function(vx_pack_sheets target game)
    set(tool_dir "${PROJECT_SOURCE_DIR}/tools/sheets")
    set(pack "${CMAKE_CURRENT_BINARY_DIR}/rotated_sheets.pack")
    if(CMAKE_CROSSCOMPILING)
        include(ExternalProject)
        set(host_dir "${CMAKE_CURRENT_BINARY_DIR}/host")
        set(VX_HOST_JOBS 2 CACHE STRING "Parallel jobs for the sheet packer built for this machine")
        # Never the cross compiler, nor the other machine's libraries.
        ExternalProject_Add(host_pack_sheets
            SOURCE_DIR "${PROJECT_SOURCE_DIR}"
            BINARY_DIR "${host_dir}"
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_TESTS=OFF
            CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=
            BUILD_COMMAND ${CMAKE_COMMAND} --build "${host_dir}" --target pack_sheets -j ${VX_HOST_JOBS}
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON
            BUILD_BYPRODUCTS "${host_dir}/pack_sheets"
            USES_TERMINAL_BUILD ON)
        set(packer "${host_dir}/pack_sheets")
        set(packer_depends host_pack_sheets "${packer}")
    else()
        add_executable(pack_sheets "${tool_dir}/pack_sheets.cpp" "${tool_dir}/no_sheets.c")
        target_link_libraries(pack_sheets PRIVATE ${game})
        set(packer $<TARGET_FILE:pack_sheets>)
        set(packer_depends pack_sheets)
    endif()

    add_custom_command(
        OUTPUT "${pack}"
        COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                ASAN_OPTIONS=detect_leaks=0 ${packer} "${pack}"
        DEPENDS ${packer_depends}
        COMMENT "Rotating and packing the sprite sheets"
        VERBATIM)

    set(asm "${CMAKE_CURRENT_BINARY_DIR}/rotated_sheets.S")
    set(text "/* Generated at configure time; do not edit. */\n")
    vx_asm_opening(text)
    vx_asm_blob(text vx_rotated_sheets "${pack}")
    file(CONFIGURE OUTPUT "${asm}" CONTENT "${text}")
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${pack}")
    add_library(${target} STATIC "${asm}" "${pack}")
endfunction()
