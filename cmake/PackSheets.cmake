# vx_pack_sheets(TARGET GAME_LIBRARY): a static library TARGET holding one pair
# of link-time constants, vx_rotated_sheets (the pack of rotated sprite sheets
# made by tools/sheets/pack_sheets) and vx_rotated_sheets_len.
#
# The packer links GAME_LIBRARY (with an empty pack of its own) and rotates
# every sheet with the game's own code, under SDL's dummy drivers. It is a
# dependency of the pack, so the pack is made again whenever the packer is
# linked again: after a change to a picture or to the game's code.
function(vx_pack_sheets target game)
    set(tool_dir "${PROJECT_SOURCE_DIR}/tools/sheets")
    add_executable(pack_sheets "${tool_dir}/pack_sheets.cpp" "${tool_dir}/no_sheets.c")
    target_link_libraries(pack_sheets PRIVATE ${game})

    set(pack "${CMAKE_CURRENT_BINARY_DIR}/rotated_sheets.pack")
    add_custom_command(
        OUTPUT "${pack}"
        COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:pack_sheets> "${pack}"
        DEPENDS pack_sheets
        COMMENT "Rotating and packing the sprite sheets"
        VERBATIM)

    set(asm "${CMAKE_CURRENT_BINARY_DIR}/rotated_sheets.S")
    set(text "/* Generated at configure time; do not edit. */\n")
    string(APPEND text "\t.section .note.GNU-stack,\"\",@progbits\n\t.section .rodata\n")
    string(APPEND text "\t.global vx_rotated_sheets\n\t.type vx_rotated_sheets, @object\n\t.balign 16\n")
    string(APPEND text "vx_rotated_sheets:\n\t.incbin \"${pack}\"\nvx_rotated_sheets_end:\n")
    string(APPEND text "\t.size vx_rotated_sheets, vx_rotated_sheets_end - vx_rotated_sheets\n")
    string(APPEND text "\t.global vx_rotated_sheets_len\n\t.type vx_rotated_sheets_len, @object\n\t.balign 4\n")
    string(APPEND text "vx_rotated_sheets_len:\n\t.int vx_rotated_sheets_end - vx_rotated_sheets\n")
    string(APPEND text "\t.size vx_rotated_sheets_len, 4\n")
    file(CONFIGURE OUTPUT "${asm}" CONTENT "${text}")
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${pack}")
    add_library(${target} STATIC "${asm}" "${pack}")
endfunction()
